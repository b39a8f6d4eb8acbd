kavra_fuzz(fuzz_jawaban_http SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_jawaban_http.cpp DEPS jaringan)

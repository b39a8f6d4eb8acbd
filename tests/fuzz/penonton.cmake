kavra_fuzz(fuzz_teks_remote SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_teks_remote.cpp DEPS penonton)

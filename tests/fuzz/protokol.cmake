kavra_fuzz(fuzz_baca SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_baca.cpp DEPS protokol)

kavra_fuzz(fuzz_sandi SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_sandi.cpp DEPS sandi)

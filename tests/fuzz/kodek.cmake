kavra_fuzz(fuzz_gambar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_gambar.cpp DEPS kodek)

kavra_fuzz(fuzz_video SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_video.cpp DEPS kodek)

kavra_fuzz(fuzz_kejadian SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_kejadian.cpp DEPS platform)
kavra_fuzz(fuzz_kejadian_dalam SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_kejadian_dalam.cpp
  DEPS platform)

# kavra_pisah_sumber(SUMBER UJI): the *.cpp files of the current folder, split into library
#   sources (all but *_test.cpp and main.cpp) and test sources (*_test.cpp).
function(kavra_pisah_sumber keluar_sumber keluar_uji)
  file(GLOB semua CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sumber "")
  set(uji "")
  foreach(f ${semua})
    if(f MATCHES "_test\\.cpp$")
      list(APPEND uji ${f})
    elseif(NOT f MATCHES "/main\\.cpp$")
      list(APPEND sumber ${f})
    endif()
  endforeach()
  set(${keluar_sumber} ${sumber} PARENT_SCOPE)
  set(${keluar_uji} ${uji} PARENT_SCOPE)
endfunction()

# kavra_pustaka(NAME [DEPS ...] [UJI_DEPS ...] [PCH header ...])
#   One library per source folder: every *.cpp of the folder except *_test.cpp and main.cpp.
#   The folder's *_test.cpp files become one GoogleTest program NAME_test registered with CTest.
#   With PCH, the library gets its own precompiled header of those headers.
function(kavra_pustaka nama)
  cmake_parse_arguments(A "" "" "DEPS;UJI_DEPS;PCH" ${ARGN})
  kavra_pisah_sumber(sumber uji)
  add_library(${nama} STATIC ${sumber})
  target_include_directories(${nama} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${nama} PUBLIC ${A_DEPS} PRIVATE kavra_opsi)
  if(A_PCH)
    kavra_pch_pakai(${nama} pustaka ${A_PCH})
  endif()
  # The fuzz tree builds a library only when a fuzz target links it.
  if(KAVRA_FUZZ)
    set_target_properties(${nama} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  if(uji AND KAVRA_UJI AND NOT KAVRA_FUZZ)
    kavra_uji(${nama}_test SOURCES ${uji} DEPS ${nama} ${A_UJI_DEPS})
  endif()
endfunction()

# kavra_uji(NAME SOURCES ... [DEPS ...]): a GoogleTest program registered with CTest; it sees the
#   test helpers of tests/bantu.
function(kavra_uji nama)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${nama} ${A_SOURCES})
  target_link_libraries(${nama} PRIVATE ${A_DEPS} kavra_bantu_uji GTest::gmock GTest::gtest_main
    kavra_opsi)
  kavra_pch_pakai(${nama} uji)
  # Test names carry the name each table row gives, not its value printed as raw bytes.
  gtest_discover_tests(${nama} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
endfunction()

# kavra_fuzz(NAME SOURCES ... DEPS ...): a libFuzzer target, built only with KAVRA_FUZZ; it sees the
# header-only test helpers of tests/bantu.
function(kavra_fuzz nama)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(KAVRA_FUZZ)
    add_executable(${nama} ${A_SOURCES})
    target_link_libraries(${nama} PRIVATE ${A_DEPS} kavra_opsi)
    target_include_directories(${nama} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_options(${nama} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()

# kavra_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program; it sees tests/bantu too.
function(kavra_bench nama)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${nama} ${A_SOURCES})
  target_link_libraries(${nama} PRIVATE ${A_DEPS} kavra_bantu_uji benchmark::benchmark kavra_opsi)
endfunction()

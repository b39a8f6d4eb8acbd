# Build speed: ccache when installed, lld when installed, and precompiled headers for the heavy
# outside headers (GoogleTest, Asio, Qt). None of this changes what is built; each part can be
# switched off.
option(KAVRA_CCACHE "Compile through ccache when it is installed (unless a launcher is set)" ON)
option(KAVRA_LLD "Link with lld when it is installed" ON)
option(KAVRA_PCH "Precompiled headers for the heavy outside headers" ON)

# ccache. A precompiled header hits the cache only with this sloppiness: ccache cannot see the
# macros and time macros a header's compiled form was made with. A launcher the user set is kept;
# when it is ccache, it gets the same sloppiness.
set(kavra_ccache_longgar pch_defines,time_macros,include_file_mtime,include_file_ctime)
if(KAVRA_CCACHE)
  foreach(bahasa C CXX)
    set(peluncur "${CMAKE_${bahasa}_COMPILER_LAUNCHER}")
    if(NOT peluncur)
      find_program(KAVRA_CCACHE_PROGRAM ccache)
      if(KAVRA_CCACHE_PROGRAM)
        set(peluncur ${KAVRA_CCACHE_PROGRAM})
      endif()
    endif()
    set(pertama "")
    if(peluncur)
      list(GET peluncur 0 pertama)
    endif()
    if(pertama MATCHES "(^|/)ccache$")
      set(CMAKE_${bahasa}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=${kavra_ccache_longgar} ${peluncur})
    endif()
  endforeach()
endif()

# lld links the large debug and sanitizer test programs several times faster than ld.bfd.
if(KAVRA_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  find_program(KAVRA_LLD_PROGRAM ld.lld)
  if(KAVRA_LLD_PROGRAM)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld KAVRA_LLD_BISA)
    if(KAVRA_LLD_BISA)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
endif()

# Precompiled headers, only where they pay: measured with g++ 12, -g and the sanitizers, a
# compiled header of 100 MB or more costs 2 to 3 s of CPU to load in every file, more than the
# standard library or nlohmann/json cost to parse, so plain libraries have none. Test programs
# share one of GoogleTest and GoogleMock (compiled once, reused by every test program: the flags
# that matter to it are the same across them). Qt's static libraries (built position-independent)
# and the relay's Asio (its own macros) get their own. The clang fuzz tree has none: it builds
# few files and clang refuses a compiled header on any flag difference.
if(KAVRA_PCH AND KAVRA_FUZZ)
  set(KAVRA_PCH OFF)
endif()
if(KAVRA_PCH)
  # A compiled header the compiler had to refuse (CMake turns on -Winvalid-pch) is reported, not
  # an error: it only costs time.
  target_compile_options(kavra_opsi INTERFACE -Wno-error=invalid-pch)
  set(KAVRA_PCH_UJI_OPSI -fPIC -D_REENTRANT -D_FILE_OFFSET_BITS=64)
  if(KAVRA_UJI)
    set(kosong ${CMAKE_BINARY_DIR}/kavra_pch_uji.cpp)
    file(WRITE ${kosong} "// The test programs' precompiled header is compiled with this file.\n")
    add_library(kavra_pch_uji OBJECT ${kosong})
    target_link_libraries(kavra_pch_uji PRIVATE GTest::gmock GTest::gtest kavra_opsi)
    # Qt and PipeWire build the test programs that link them position-independent (-fPIC) with
    # _REENTRANT (as -pthread does), and hiredis's flags define _FILE_OFFSET_BITS=64 (no change on
    # 64-bit Linux); a compiled header serves only code built alike, so every test program and
    # the header are built so.
    target_compile_options(kavra_pch_uji PRIVATE ${KAVRA_PCH_UJI_OPSI})
    target_precompile_headers(kavra_pch_uji PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endif()

# kavra_pch_pakai(TARGET uji): a test program uses the shared precompiled header.
# kavra_pch_pakai(TARGET NAME HEADER ...): TARGET gets its own of those headers.
function(kavra_pch_pakai target jenis)
  if(NOT KAVRA_PCH)
    return()
  endif()
  if(ARGN)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  elseif(jenis STREQUAL "uji" AND TARGET kavra_pch_uji)
    target_precompile_headers(${target} REUSE_FROM kavra_pch_uji)
    target_compile_options(${target} PRIVATE ${KAVRA_PCH_UJI_OPSI})
  endif()
endfunction()

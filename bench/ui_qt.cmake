# The viewer window's drawing on a private Xvfb: a new picture from the bridge call to the
# painted window (one tile, a whole 1080p frame), with the UI thread's CPU time per frame.
if(TARGET ui_qt)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XCB_LAYAR REQUIRED IMPORTED_TARGET xcb)
  kavra_bench(bench_layar_lukis SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/layar_lukis.cpp
    DEPS ui_qt PkgConfig::XCB_LAYAR kavra_xvfb_uji)
endif()

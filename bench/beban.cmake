# The desktop workload on Xvfb: relay, host agent (X11 backend, child process) and a viewer canvas,
# driven by real X clients. Not a Google Benchmark program: it prints one table of phases.
if(TARGET kavra_relay_inti AND TARGET tuan AND TARGET sambung AND TARGET platform_x11)
  add_executable(bench_beban_x11 ${CMAKE_CURRENT_SOURCE_DIR}/beban_x11.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/beban_ukur.cpp)
  target_include_directories(bench_beban_x11 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(bench_beban_x11 PRIVATE tuan sambung kodek layar
    platform_x11 kavra_xvfb_uji kavra_relay_lokal_uji kavra_opsi)
endif()

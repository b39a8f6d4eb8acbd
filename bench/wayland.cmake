# The desktop workload on the Wayland backend beside the X11 one: a Qt workload program played
# full screen on a headless compositor (or Xvfb with --x11), the relay, the host agent in a child
# process and a viewer canvas. Not a Google Benchmark program: it prints one table of phases.
if(TARGET kavra_relay_lokal_uji AND TARGET tuan AND TARGET sambung AND TARGET platform_x11
   AND TARGET platform_wayland AND TARGET kavra_wayland_uji)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Core)
  add_executable(bench_beban_qt ${CMAKE_CURRENT_SOURCE_DIR}/beban_qt.cpp)
  target_link_libraries(bench_beban_qt PRIVATE Qt6::Widgets kavra_opsi)

  add_executable(bench_beban_wayland ${CMAKE_CURRENT_SOURCE_DIR}/beban_wayland.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/beban_ukur.cpp)
  target_include_directories(bench_beban_wayland PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(bench_beban_wayland PRIVATE tuan sambung kodek layar platform_x11
    platform_wayland Qt6::Core kavra_xvfb_uji kavra_relay_lokal_uji kavra_wayland_uji kavra_opsi)
  target_compile_definitions(bench_beban_wayland PRIVATE
    KAVRA_BEBAN_QT="$<TARGET_FILE:bench_beban_qt>")
  add_dependencies(bench_beban_wayland bench_beban_qt)
endif()

kavra_bench(bench_x11_tangkap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/x11_tangkap.cpp DEPS platform_x11 kavra_xvfb_uji)

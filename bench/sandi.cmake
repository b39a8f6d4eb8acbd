kavra_bench(bench_sandi SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sandi.cpp DEPS sandi)

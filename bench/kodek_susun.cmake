kavra_bench(bench_kodek_susun SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kodek_susun.cpp DEPS kodek)

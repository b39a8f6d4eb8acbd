kavra_bench(bench_kodek_rencana SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kodek_rencana.cpp DEPS kodek)

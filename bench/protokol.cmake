kavra_bench(bench_bingkai SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bingkai.cpp DEPS protokol jaringan)

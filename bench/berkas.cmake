# File transfer through the real relay on loopback: the real host agent on the test platform and
# the real viewer session (a still test display); upload and fetch throughput and the memory of a 1 GiB fetch.
if(TARGET kavra_relay_inti AND TARGET tuan AND TARGET penonton)
  kavra_bench(bench_berkas SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/berkas_lewat.cpp
    DEPS tuan penonton berkas kavra_relay_lokal_uji)
endif()

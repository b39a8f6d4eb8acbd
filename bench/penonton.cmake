# The viewer end to end: a scripted host composing with the real composer, the real relay on
# loopback and a viewer session painting its canvas.
if(TARGET kavra_relay_inti AND TARGET penonton)
  kavra_bench(bench_penonton_jalur SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/penonton_jalur.cpp
    DEPS penonton kodek kavra_relay_lokal_uji)
endif()

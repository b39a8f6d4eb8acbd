# Relay forwarding: throughput and added latency next to a direct socket, the same across two
# relays sharing a real redis-server (started by kavra_klien_relay_uji's fixture), and the memory
# of the relay program with many idle host links.
if(TARGET kavra_relay_inti)
  kavra_bench(bench_relay_terus SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/relay_terus.cpp
    DEPS kavra_relay_inti kavra_klien_relay_uji jaringan protokol sandi)
  target_compile_definitions(bench_relay_terus PRIVATE
    KAVRA_PROGRAM_RELAY="$<TARGET_FILE:kavra-relay>")
  add_dependencies(bench_relay_terus kavra-relay)
endif()

# Relays sharing their codes through Redis: registrations per second over three relays against
# one, and the memory per idle host with Redis.
if(TARGET kavra_relay_inti AND TARGET kavra_klien_relay_uji)
  kavra_bench(bench_relay_kelompok SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/relay_kelompok.cpp
    DEPS kavra_relay_inti kavra_klien_relay_uji)
  target_compile_definitions(bench_relay_kelompok PRIVATE
    KAVRA_PROGRAM_RELAY="$<TARGET_FILE:kavra-relay>")
  add_dependencies(bench_relay_kelompok kavra-relay)
endif()

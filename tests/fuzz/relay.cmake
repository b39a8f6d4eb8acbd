# The relay's greeting handling and frame parsing, without its I/O (the relay's pure sources).
kavra_fuzz(fuzz_relay_salam
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_relay_salam.cpp
          ${PROJECT_SOURCE_DIR}/relay/salam.cpp
          ${PROJECT_SOURCE_DIR}/relay/upgrade_http.cpp
          ${PROJECT_SOURCE_DIR}/relay/bingkai_relay.cpp
          ${PROJECT_SOURCE_DIR}/relay/daftar_kode.cpp
          ${PROJECT_SOURCE_DIR}/relay/simpan_kode.cpp
          ${PROJECT_SOURCE_DIR}/relay/urai_json.cpp
  DEPS protokol dasar SQLite::SQLite3)
if(TARGET fuzz_relay_salam)
  target_include_directories(fuzz_relay_salam PRIVATE ${PROJECT_SOURCE_DIR})
endif()
# The relay's JSON frame decoding with gzip bodies and chosen nesting.
kavra_fuzz(fuzz_relay_gzip
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_relay_gzip.cpp
          ${PROJECT_SOURCE_DIR}/relay/salam.cpp
          ${PROJECT_SOURCE_DIR}/relay/bingkai_relay.cpp
          ${PROJECT_SOURCE_DIR}/relay/urai_json.cpp
  DEPS protokol dasar)
if(TARGET fuzz_relay_gzip)
  target_include_directories(fuzz_relay_gzip PRIVATE ${PROJECT_SOURCE_DIR})
endif()

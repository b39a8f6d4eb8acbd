kavra_fuzz(fuzz_perintah_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_perintah_file.cpp
  DEPS berkas)
kavra_fuzz(fuzz_zip_buka SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_zip_buka.cpp DEPS berkas)

# Round trip through kavra-kodek: paint seed frames into pictures, encode them again, paint the
# result and compare; then check that bad input fails with a message. Run by CTest with
# -DALAT=<tool> -DKORPUS=<seed frames> -DKERJA=<scratch folder>.
file(REMOVE_RECURSE ${KERJA})
file(MAKE_DIRECTORY ${KERJA})

function(jalankan hasil_var)
  execute_process(COMMAND ${ALAT} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err WORKING_DIRECTORY ${KERJA})
  set(${hasil_var} ${rc} PARENT_SCOPE)
  set(keluar "${out}" PARENT_SCOPE)
  set(galat "${err}" PARENT_SCOPE)
endfunction()

function(harus_berhasil)
  jalankan(rc ${ARGN})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "kavra-kodek ${ARGN} gagal (${rc}): ${galat}")
  endif()
  set(keluar "${keluar}" PARENT_SCOPE)
endfunction()

function(harus_gagal pola)
  jalankan(rc ${ARGN})
  if(rc EQUAL 0)
    message(FATAL_ERROR "kavra-kodek ${ARGN} seharusnya gagal")
  endif()
  if(NOT galat MATCHES "${pola}")
    message(FATAL_ERROR "kavra-kodek ${ARGN}: pesan galat tak terduga: ${galat}")
  endif()
endfunction()

foreach(benih warna png_indeks)
  harus_berhasil(gambar ${KORPUS}/${benih}.bin ${benih}.png)
  foreach(tingkat 0 1 3)  # level 4 is grey, so not exact for colour
    harus_berhasil(kodekan --tingkat ${tingkat} --kursor 10,10 ${benih}.png rt${tingkat})
    if(NOT keluar MATCHES "\"bita\"" OR NOT EXISTS ${KERJA}/rt${tingkat}.0.bin)
      message(FATAL_ERROR "kodekan ${benih} tingkat ${tingkat}: ringkasan tanpa pesan: ${keluar}")
    endif()
    harus_berhasil(gambar rt${tingkat}.0.bin ${benih}_rt${tingkat}.png)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${KERJA}/${benih}.png
                            ${KERJA}/${benih}_rt${tingkat}.png RESULT_VARIABLE beda)
    if(NOT beda EQUAL 0)
      message(FATAL_ERROR "${benih} tingkat ${tingkat}: gambar pulang-pergi berbeda")
    endif()
  endforeach()
endforeach()

# Against an identical earlier picture nothing changes: one empty message.
harus_berhasil(kodekan --sebelum warna.png warna.png nol)
if(NOT keluar MATCHES "\"petak_berubah\": 0")
  message(FATAL_ERROR "kodekan --sebelum: perubahan tak terduga: ${keluar}")
endif()
harus_berhasil(gambar rt1.0.bin nol.0.bin sama.png)

# Copy and compact palette boxes: a picture, then the same picture scrolled up five rows (seeds
# written by kodekan --tambahan). Encoding them again gives a copy box and compact boxes, and
# painting the new messages gives the same pictures.
harus_berhasil(gambar ${KORPUS}/tambahan_awal.0.bin awal.png)
harus_berhasil(gambar ${KORPUS}/tambahan_awal.0.bin ${KORPUS}/tambahan_gulir.0.bin gulir.png)
harus_berhasil(kodekan --tambahan --tingkat 0 awal.png ta)
harus_berhasil(kodekan --tambahan --tingkat 0 --sebelum awal.png gulir.png tg)
if(NOT keluar MATCHES "\"salin\": 1" OR NOT keluar MATCHES "\"ringkas\": [1-9]")
  message(FATAL_ERROR "kodekan --tambahan: tanpa kotak salin atau ringkas: ${keluar}")
endif()
harus_berhasil(gambar ta.0.bin tg.0.bin gulir_rt.png)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${KERJA}/gulir.png ${KERJA}/gulir_rt.png
                RESULT_VARIABLE beda)
if(NOT beda EQUAL 0)
  message(FATAL_ERROR "kodekan --tambahan: gambar pulang-pergi berbeda")
endif()

harus_gagal("tidak bisa dibuka|bukan PNG" kodekan tidak_ada.png x)
harus_gagal("tingkat" kodekan --tingkat 7 warna.png x)
harus_gagal("kursor" kodekan --kursor 5 warna.png x)
harus_gagal("pakai" kodekan warna.png)
harus_gagal("bingkai rusak: ukuran" gambar warna.png x.png)
harus_gagal("tidak bisa dibuka" gambar tidak_ada.bin x.png)
harus_gagal("pakai" bongkar)

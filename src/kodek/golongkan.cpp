#include "kodek/golongkan.h"

#include <algorithm>

namespace kavra {

namespace {

// Sum of the four largest counts among the used slots.
std::int64_t jumlahEmpatTerbesar(const TabelWarna& t) {
  std::int32_t top[4] = {0, 0, 0, 0};
  for (std::uint16_t s : t.daftar) {
    std::int32_t v = t.jumlah[s];
    if (v <= top[3]) continue;
    int i = 3;
    while (i > 0 && top[i - 1] < v) {
      top[i] = top[i - 1];
      --i;
    }
    top[i] = v;
  }
  return static_cast<std::int64_t>(top[0]) + top[1] + top[2] + top[3];
}

}  // namespace

Golongan golongkan(std::span<const std::uint8_t> gambar, int lebar, Kotak r, bool abu,
                   TabelWarna& tabel) {
  tabel.kosongkan();
  const std::size_t baris = static_cast<std::size_t>(lebar) * 4;
  // Runs of one colour are common: a pixel whose B G R bytes equal the previous one's is counted
  // on the cached slot without computing its key or probing again.
  std::uint32_t mentahLalu = 0;
  int slotLalu = -1;
  for (int y = r.atas; y < r.bawah; ++y) {
    const std::uint8_t* p = gambar.data() + y * baris + static_cast<std::size_t>(r.kiri) * 4;
    for (int x = r.kiri; x < r.kanan; ++x, p += 4) {
      std::uint32_t mentah = bgrMentah(p);
      if (slotLalu >= 0 && mentah == mentahLalu) {
        ++tabel.jumlah[static_cast<std::size_t>(slotLalu)];
        continue;
      }
      if (!tabel.tambah(bacaWarna(p, abu), kBatasWarnaPetak, &slotLalu)) return {kKelasFoto, 0};
      mentahLalu = mentah;
    }
  }
  if (tabel.daftar.size() == 1) return {kKelasPolos, tabel.kunci[tabel.daftar[0]]};
  std::int64_t luas = static_cast<std::int64_t>(r.lebar()) * r.tinggi();
  if (jumlahEmpatTerbesar(tabel) * 100 < luas * 80) return {kKelasFoto, 0};
  return {kKelasPalet, 0};
}

}  // namespace kavra

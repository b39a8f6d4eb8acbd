#pragma once
// The (scaled) pixels of one box, ready for the JPEG writer.
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/petak.h"

namespace kavra {

// An image of R G B A (colour) or Y (grey) bytes, rows packed without padding.
struct GambarKecil {
  int lebar = 0;
  int tinggi = 0;
  bool abu = false;
  std::vector<std::uint8_t> piksel;
};

// Output size of a w x h box at `skala` percent: w x h at 100 and above, else rounded up.
inline int ukuranSkala(int n, int skala) { return skala >= 100 ? n : (n * skala + 99) / 100; }

// Averages the box `r` of a picture lebar pixels wide down to `skala` percent into `keluar`
// (its storage is reused). Each output pixel is the integer average of the input pixels its
// row and column ranges cover; a scale below 1 counts as 1. The caller ensures r lies inside
// the picture.
void ambilGambar(std::span<const std::uint8_t> gambar, int lebar, Kotak r, int skala, bool abu,
                 GambarKecil& keluar);

}  // namespace kavra

#include "kodek/peta_ubah.h"

#include <algorithm>
#include <cstring>

namespace kavra {

namespace {

// Compares one picture row for the tiles of its band that are not marked yet and marks those
// whose span differs. Each run of adjacent unmarked tiles is compared with one memcmp first,
// so equal rows cost about one memcmp of the row. Returns false when every tile is marked.
bool bandingkanBaris(const std::uint8_t* a, const std::uint8_t* b, std::size_t baris,
                     std::uint8_t* bendera, int kolom) {
  constexpr std::size_t kPetak = kLebarPetak * 4;
  bool adaTerbuka = false;
  for (int c = 0; c < kolom;) {
    if (bendera[c]) {
      ++c;
      continue;
    }
    int akhir = c + 1;
    while (akhir < kolom && !bendera[akhir]) ++akhir;
    std::size_t x0 = static_cast<std::size_t>(c) * kPetak;
    std::size_t x1 = std::min(baris, static_cast<std::size_t>(akhir) * kPetak);
    if (std::memcmp(a + x0, b + x0, x1 - x0) != 0) {
      for (int t = c; t < akhir; ++t) {
        std::size_t p = static_cast<std::size_t>(t) * kPetak;
        std::size_t n = std::min(kPetak, baris - p);
        if (std::memcmp(a + p, b + p, n) != 0) {
          bendera[t] = 1;
        } else {
          adaTerbuka = true;
        }
      }
    } else {
      adaTerbuka = true;
    }
    c = akhir;
  }
  return adaTerbuka;
}

}  // namespace

void petaUbah(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> sekarang,
              int lebar, int tinggi, PetaUbah& peta) {
  GridPetak g = gridPetak(lebar, tinggi);
  if (!ukuranCocok(sekarang, lebar, tinggi)) {
    peta.clear();
    return;
  }
  peta.assign(static_cast<std::size_t>(g.jumlah()), 0);
  if (sebelum.size() != sekarang.size()) {
    peta.assign(peta.size(), 1);
    return;
  }
  const std::size_t baris = static_cast<std::size_t>(lebar) * 4;
  for (int r = 0; r < g.baris; ++r) {
    int y0 = r * kTinggiPetak;
    int y1 = std::min(tinggi, y0 + kTinggiPetak);
    std::uint8_t* bendera = peta.data() + static_cast<std::size_t>(r) * g.kolom;
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* a = sebelum.data() + y * baris;
      const std::uint8_t* b = sekarang.data() + y * baris;
      if (!bandingkanBaris(a, b, baris, bendera, g.kolom)) break;  // every tile already marked
    }
  }
}

PetaUbah petaUbah(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> sekarang,
                  int lebar, int tinggi) {
  PetaUbah peta;
  petaUbah(sebelum, sekarang, lebar, tinggi, peta);
  return peta;
}

}  // namespace kavra

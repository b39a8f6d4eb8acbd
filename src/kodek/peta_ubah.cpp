#include "kodek/peta_ubah.h"

#include <cstring>

namespace kavra {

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
    for (int c = 0; c < g.kolom; ++c) {
      std::size_t x = static_cast<std::size_t>(c) * kLebarPetak * 4;
      std::size_t n = std::min<std::size_t>(kLebarPetak * 4, baris - x);
      const std::uint8_t* a = sebelum.data() + y0 * baris + x;
      const std::uint8_t* b = sekarang.data() + y0 * baris + x;
      for (int y = y0; y < y1; ++y, a += baris, b += baris) {
        if (std::memcmp(a, b, n) != 0) {
          bendera[c] = 1;
          break;
        }
      }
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

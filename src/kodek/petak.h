#pragma once
// The tile grid of 64 x 32 pixels, rectangles, colour keys and change maps. Pictures are
// B G R A bytes, 4 per pixel, rows top to bottom, row length width x 4.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace kavra {

inline constexpr int kLebarPetak = 64;
inline constexpr int kTinggiPetak = 32;

// A rectangle on the picture; right and bottom are exclusive.
struct Kotak {
  int kiri = 0;
  int atas = 0;
  int kanan = 0;
  int bawah = 0;

  int lebar() const { return kanan - kiri; }
  int tinggi() const { return bawah - atas; }
  bool kosong() const { return kanan <= kiri || bawah <= atas; }
  friend bool operator==(const Kotak&, const Kotak&) = default;
};

// Area of a rectangle in pixels; 0 when it is empty.
inline long long luas(const Kotak& k) { return k.kosong() ? 0 : 1LL * k.lebar() * k.tinggi(); }

// True when the two rectangles share at least one pixel.
inline bool tumpang(const Kotak& a, const Kotak& b) {
  return a.kiri < b.kanan && b.kiri < a.kanan && a.atas < b.bawah && b.atas < a.bawah;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline Kotak gabung(const Kotak& a, const Kotak& b) {
  if (a.kosong()) return b;
  if (b.kosong()) return a;
  return {std::min(a.kiri, b.kiri), std::min(a.atas, b.atas), std::max(a.kanan, b.kanan),
          std::max(a.bawah, b.bawah)};
}

// Columns and rows of the grid over a picture; the last column and row are cut at its edge.
struct GridPetak {
  int kolom = 0;
  int baris = 0;
  int jumlah() const { return kolom * baris; }
};

inline GridPetak gridPetak(int lebar, int tinggi) {
  if (lebar <= 0 || tinggi <= 0) return {};
  return {(lebar + kLebarPetak - 1) / kLebarPetak, (tinggi + kTinggiPetak - 1) / kTinggiPetak};
}

// Rectangle of tile `nomor` (c + kolom x r) on a picture of lebar x tinggi.
inline Kotak kotakKe(int nomor, int kolom, int lebar, int tinggi) {
  int c = nomor % kolom;
  int r = nomor / kolom;
  int x = c * kLebarPetak;
  int y = r * kTinggiPetak;
  return {x, y, x + kLebarPetak < lebar ? x + kLebarPetak : lebar,
          y + kTinggiPetak < tinggi ? y + kTinggiPetak : tinggi};
}

// One flag per tile in tile-number order (1 = changed).
using PetaUbah = std::vector<std::uint8_t>;

// Colour key of the pixel at p (B G R A): 0xRRGGBB, or Y x 0x010101 in grey mode.
inline std::uint32_t bacaWarna(const std::uint8_t* p, bool abu) {
  std::uint32_t b = p[0], g = p[1], r = p[2];
  if (abu) return ((299 * r + 587 * g + 114 * b) / 1000) * 0x010101u;
  return (r << 16) | (g << 8) | b;
}

// The blue, green and red bytes of the pixel at p as one number (alpha masked off), for
// telling equal pixels apart quickly; not a colour key.
inline std::uint32_t bgrMentah(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v & (std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u);
}

// True when the picture holds lebar x tinggi pixels (and both are positive).
inline bool ukuranCocok(std::span<const std::uint8_t> gambar, int lebar, int tinggi) {
  return lebar > 0 && tinggi > 0 &&
         gambar.size() >= static_cast<std::size_t>(lebar) * static_cast<std::size_t>(tinggi) * 4;
}

}  // namespace kavra

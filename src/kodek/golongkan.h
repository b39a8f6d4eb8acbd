#pragma once
// Classification of one tile by its colours.
#include <cstdint>
#include <span>

#include "kodek/petak.h"
#include "kodek/tabel_warna.h"

namespace kavra {

// Tile classes.
inline constexpr int kKelasTetap = 0;  // unchanged, not classified
inline constexpr int kKelasPolos = 1;  // one colour key
inline constexpr int kKelasPalet = 2;  // 2-128 keys, the top four cover at least 80 %
inline constexpr int kKelasFoto = 3;   // anything else

inline constexpr int kBatasWarnaPetak = 128;

struct Golongan {
  int kelas = kKelasTetap;
  std::uint32_t warna = 0;  // the colour key for class 1, else 0
  friend bool operator==(const Golongan&, const Golongan&) = default;
};

// Classifies the pixels of `r` (inside a picture lebar pixels wide) using `tabel` as scratch.
// The caller ensures r lies inside the picture.
Golongan golongkan(std::span<const std::uint8_t> gambar, int lebar, Kotak r, bool abu,
                   TabelWarna& tabel);

}  // namespace kavra

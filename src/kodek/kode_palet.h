#pragma once
// Palette encoding of one box as an indexed-colour PNG.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dasar/galat.h"
#include "kodek/petak.h"

namespace kavra {

inline constexpr int kBatasWarnaPalet = 256;

struct HasilPalet {
  std::vector<std::uint8_t> png;
  bool kira = false;  // approximated: the box had more colours than the limit
  int warna = 0;      // distinct colours of the box; 256 when more than the palette took
};

// Encodes the box `r` of a picture lebar pixels wide with at most `batas` palette entries (the
// most frequent colours; the rest map to the nearest entry by 3/4/2-weighted distance). Grey
// mode uses grey keys, so the palette holds greys. Fails when the box has more than 256 colours
// or the PNG cannot be written. The caller ensures r lies inside the picture.
Hasil<HasilPalet> kodePalet(std::span<const std::uint8_t> gambar, int lebar, Kotak r, bool abu,
                            int batas);

// The palette and indices kodePalet would write, before any container: `jumlah` colours as
// red, green, blue in `palet`, one index byte per pixel of r, rows top to bottom.
struct PaletMentah {
  std::array<std::uint8_t, 768> palet{};
  int jumlah = 0;
  std::vector<std::uint8_t> indeks;
  bool kira = false;
};
Hasil<void> paletMentah(std::span<const std::uint8_t> gambar, int lebar, Kotak r, bool abu,
                        int batas, PaletMentah& keluar);

}  // namespace kavra

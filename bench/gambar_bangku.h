#pragma once
// Deterministic 1920 x 1080 test pictures for the codec benchmarks, in B G R A: a desktop (flat
// areas, windows of text and one photo window), a text-heavy page and a photo-like screen.
#include <cstdint>
#include <string_view>
#include <vector>

#include "bantu/gambar_uji.h"

namespace kavra::bangku {

inline constexpr int kLebar = 1920;
inline constexpr int kTinggi = 1080;

enum class JenisGambar { Desktop, Teks, Foto };

inline std::string_view namaJenis(JenisGambar j) {
  return j == JenisGambar::Desktop ? "desktop" : j == JenisGambar::Teks ? "teks" : "foto";
}

inline std::vector<std::uint8_t> buatGambar(JenisGambar jenis) {
  uji::GambarUji k(kLebar, kTinggi);
  uji::Acak a(12345);
  switch (jenis) {
    case JenisGambar::Desktop:
      k.kotak(0, 0, kLebar, kTinggi, 0x2D5A88);             // wallpaper
      k.kotak(0, kTinggi - 40, kLebar, kTinggi, 0x202020);  // task bar
      for (int i = 0; i < 12; ++i)
        k.kotak(10 + i * 48, kTinggi - 34, 46 + i * 48, kTinggi - 6, 0x3C3C3C + i * 0x0A0A0A);
      k.kotak(60, 50, 1000, 760, 0xFFFFFF);  // editor window
      k.kotak(60, 50, 1000, 82, 0xE0E0E0);
      k.teks(60, 90, 1000, 760, 0x000000, a);
      k.kotak(1040, 100, 1880, 640, 0xF4F4F4);  // photo viewer
      k.kotak(1040, 100, 1880, 132, 0xD0D0D0);
      k.foto(1060, 150, 1860, 620, a);
      k.kotak(300, 780, 1300, 1020, 0x1E1E1E);  // terminal
      k.teks(300, 790, 1300, 1020, 0x33FF66, a);
      break;
    case JenisGambar::Teks:
      k.kotak(0, 0, kLebar, kTinggi, 0xFFFFFF);
      k.kotak(0, 0, kLebar, 36, 0xECECEC);
      k.teks(20, 40, kLebar - 20, kTinggi, 0x101010, a);
      break;
    case JenisGambar::Foto:
      k.foto(0, 0, kLebar, kTinggi, a);
      break;
  }
  return std::move(k.data);
}

}  // namespace kavra::bangku

/*
 * Paints deterministic B G R A pictures for the benchmarks. Acak is a xorshift source that feeds
 * Kanvas's text and photo drawing; every drawing call ends in titik, the only place that writes
 * pixels. buatGambar makes a fresh white canvas and one Acak seeded 12345, then draws shapes in a
 * fixed order, so each kind gives the same bytes on every call.
 */
#pragma once
// Deterministic 1920 x 1080 test pictures for the codec benchmarks, in B G R A: a desktop (flat
// areas, windows of text and one photo window), a text-heavy page and a photo-like screen.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kavra::bangku {

inline constexpr int kLebar = 1920;
inline constexpr int kTinggi = 1080;

enum class JenisGambar { Desktop, Teks, Foto };

inline std::string_view namaJenis(JenisGambar j) {
  return j == JenisGambar::Desktop ? "desktop" : j == JenisGambar::Teks ? "teks" : "foto";
}

// A small deterministic pseudo-random source (xorshift32).
struct Acak {
  std::uint32_t s;
  // A zero seed becomes 1, because xorshift started from zero would return zero forever.
  explicit Acak(std::uint32_t benih) : s(benih ? benih : 1) {}
  std::uint32_t operator()() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

struct Kanvas {
  int lebar, tinggi;
  std::vector<std::uint8_t> px;
  // The size is computed in size_t before multiplying; every byte starts at 255, giving opaque
  // white.
  Kanvas(int w, int h) : lebar(w), tinggi(h), px(static_cast<std::size_t>(w) * h * 4, 255) {}
  void titik(int x, int y, std::uint32_t rgb) {
    // Points off the canvas are dropped, so callers may draw past the edges.
    if (x < 0 || y < 0 || x >= lebar || y >= tinggi) return;
    std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * lebar + x) * 4;
    // 0xRRGGBB is stored low byte first: 0x2D5A88 gives blue 0x88, green 0x5A, red 0x2D.
    p[0] = static_cast<std::uint8_t>(rgb);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb >> 16);
    p[3] = 255;
  }
  void kotak(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    for (int y = std::max(0, y0); y < std::min(tinggi, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(lebar, x1); ++x) titik(x, y, rgb);
  }
  // Lines of glyph-like marks (ink, two anti-aliasing greys) on the current background.
  void teks(int x0, int y0, int x1, int y1, std::uint32_t tinta, Acak& a) {
    const std::uint32_t abu1 = 0x909090, abu2 = 0xC8C8C8;
    // Glyphs are 11 rows tall and lines sit 18 rows apart; a line is drawn only if 12 rows fit
    // above y1.
    for (int baris = y0 + 4; baris + 12 <= y1; baris += 18) {
      int x = x0 + 6;
      // The line end is cut by a random amount, up to a third of the width, for ragged lines: a
      // width of 940 loses at most 313 pixels.
      int ujung = x1 - 6 - static_cast<int>(a() % static_cast<std::uint32_t>((x1 - x0) / 3 + 1));
      while (x + 7 < ujung) {
        if (a() % 7 == 0) {  // a space between words
          x += 5;
          continue;
        }
        std::uint32_t bentuk = a();
        for (int gy = 0; gy < 11; ++gy)
          for (int gx = 0; gx < 6; ++gx) {
            // One 32-bit draw gives the 6 x 11 glyph's bits, taken by index modulo 31.
            std::uint32_t bit = (bentuk >> ((gy * 3 + gx) % 31)) & 1;
            if (!bit || (gy % 3 == 1 && gx % 2 == 1)) continue;
            // The right column is light grey and the bottom row mid grey, as anti-aliasing.
            std::uint32_t c = gx == 5 ? abu2 : (gy == 10 ? abu1 : tinta);
            titik(x + gx, baris + gy, c);
          }
        x += 7;
      }
    }
  }
  // A photo: smooth colour fields with fine noise.
  void foto(int x0, int y0, int x1, int y1, Acak& a) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // u and v run from 0 toward 255 across the box; max(1, ...) avoids division by zero on an
        // empty box.
        int u = (x - x0) * 255 / std::max(1, x1 - x0), v = (y - y0) * 255 / std::max(1, y1 - y0);
        // Noise lies in -12..11.
        int n = static_cast<int>(a() % 24) - 12;
        auto k = [](int c) { return static_cast<std::uint32_t>(std::clamp(c, 0, 255)); };
        int langit = v < 128 ? 40 : 0;
        titik(x, y,
              k(u / 2 + 60 + n) << 16 | k(140 - v / 3 + langit + n) << 8 | k(200 - v / 2 + n));
      }
  }
};

inline std::vector<std::uint8_t> buatGambar(JenisGambar jenis) {
  Kanvas k(kLebar, kTinggi);
  // All drawing shares this source in order, so adding or reordering a call changes every later
  // pixel.
  Acak a(12345);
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
  return std::move(k.px);
}

}  // namespace kavra::bangku

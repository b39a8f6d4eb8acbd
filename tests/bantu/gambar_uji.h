#pragma once
// Test pictures in B G R A (fourth byte 255), painted by tests and benchmarks: flat areas,
// patterns that encode losslessly (checks, glyph rows, counted colours) and photo-like fields.
// Colours are given as 0xRRGGBB; painting outside the picture is clipped.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/petak.h"

namespace kavra::uji {

// A small deterministic pseudo-random source (xorshift32).
struct Acak {
  std::uint32_t s;
  explicit Acak(std::uint32_t benih) : s(benih ? benih : 1) {}
  std::uint32_t operator()() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

struct GambarUji {
  int lebar = 0;
  int tinggi = 0;
  std::vector<std::uint8_t> data;

  GambarUji(int w, int h, std::uint32_t rgb = 0) : lebar(w), tinggi(h) {
    data.resize(static_cast<std::size_t>(w) * h * 4);
    kotak(0, 0, w, h, rgb);
  }
  void titik(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= lebar || y >= tinggi) return;
    std::uint8_t* p = data.data() + (static_cast<std::size_t>(y) * lebar + x) * 4;
    p[0] = static_cast<std::uint8_t>(rgb);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb >> 16);
    p[3] = 255;
  }
  std::uint32_t rgb(int x, int y) const {
    const std::uint8_t* p = data.data() + (static_cast<std::size_t>(y) * lebar + x) * 4;
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
  // The rectangle from (x0, y0) up to, not including, (x1, y1) in one colour.
  void kotak(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    for (int y = std::max(0, y0); y < std::min(tinggi, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(lebar, x1); ++x) titik(x, y, rgb);
  }
  void isi(Kotak r, std::uint32_t rgb) { kotak(r.kiri, r.atas, r.kanan, r.bawah, rgb); }
  // Fills r with `n` distinct colours in a repeating sequence (n <= 65536).
  void warnaWarni(Kotak r, int n, std::uint32_t dasar = 0) {
    int i = 0;
    for (int y = r.atas; y < r.bawah; ++y)
      for (int x = r.kiri; x < r.kanan; ++x, ++i) {
        std::uint32_t j = static_cast<std::uint32_t>(i % n);
        titik(x, y, dasar ^ (((j >> 8) << 16) | ((j & 0xFF) << 8) | ((j * 7) & 0xFF)));
      }
  }
  // A two-colour check of 3 × 2 cells.
  void catur(int x0, int y0, int x1, int y1, std::uint32_t a, std::uint32_t b) {
    for (int y = std::max(0, y0); y < std::min(tinggi, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(lebar, x1); ++x)
        titik(x, y, ((x / 3 + y / 2) % 2) ? a : b);
  }
  // Lines of pseudo-glyphs in three ink colours on `kertas`; few colours, so lossless.
  void tulisan(int x0, int y0, int x1, int y1, std::uint32_t kertas, int benih) {
    static constexpr std::uint32_t kTinta[] = {0x101010, 0x1A3C9A, 0xC02020};
    for (int y = std::max(0, y0); y < std::min(tinggi, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(lebar, x1); ++x) {
        const int baris = (y - y0) / 14, kolom = (x - x0) / 8;
        const bool tinta = (y - y0) % 14 < 10 && (x - x0) % 8 < 6 &&
                           ((x / 2) * 3 + (y / 2) * 5 + kolom * baris + benih) % 7 < 2;
        titik(x, y, tinta ? kTinta[(kolom / 5 + baris + benih) % 3] : kertas);
      }
    }
  }
  // Ragged lines of glyph-like marks (ink, two anti-aliasing greys) on the current background.
  void teks(int x0, int y0, int x1, int y1, std::uint32_t tinta, Acak& a) {
    const std::uint32_t abu1 = 0x909090, abu2 = 0xC8C8C8;
    for (int baris = y0 + 4; baris + 12 <= y1; baris += 18) {
      int x = x0 + 6;
      int ujung = x1 - 6 - static_cast<int>(a() % static_cast<std::uint32_t>((x1 - x0) / 3 + 1));
      while (x + 7 < ujung) {
        if (a() % 7 == 0) {  // a space between words
          x += 5;
          continue;
        }
        std::uint32_t bentuk = a();
        for (int gy = 0; gy < 11; ++gy)
          for (int gx = 0; gx < 6; ++gx) {
            std::uint32_t bit = (bentuk >> ((gy * 3 + gx) % 31)) & 1;
            if (!bit || (gy % 3 == 1 && gx % 2 == 1)) continue;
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
        int u = (x - x0) * 255 / std::max(1, x1 - x0), v = (y - y0) * 255 / std::max(1, y1 - y0);
        int n = static_cast<int>(a() % 24) - 12;
        auto k = [](int c) { return static_cast<std::uint32_t>(std::clamp(c, 0, 255)); };
        int langit = v < 128 ? 40 : 0;
        titik(x, y,
              k(u / 2 + 60 + n) << 16 | k(140 - v / 3 + langit + n) << 8 | k(200 - v / 2 + n));
      }
  }
  std::span<const std::uint8_t> span() const { return data; }
};

// A deterministic desktop-like picture: a flat background, a title bar, rows of text-like glyphs
// in two or three colours, and a photo window of smooth gradients with noise at (fx, fy) of
// fw x fh. `benih` varies the noise.
inline std::vector<std::uint8_t> gambarDesktop(int w, int h, int fx, int fy, int fw, int fh,
                                               std::uint32_t benih = 1) {
  GambarUji g(w, h);
  std::uint32_t acak = benih * 2654435761u + 12345u;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = 0x2E5A88;                 // background
      if (y < 24) c = 0xDDDDDD;                   // title bar
      if (y >= 40 && y % 16 < 10 && x % 9 < 6) {  // text: glyph cells
        c = ((x * 7 + y * 3) % 5 < 2) ? 0x101010 : 0xF4F4F4;
        if ((x / 9 + y / 16) % 11 == 0) c = 0x2060C0;  // a link colour now and then
      }
      if (x >= fx && x < fx + fw && y >= fy && y < fy + fh) {
        acak = acak * 1664525u + 1013904223u;
        const int n = static_cast<int>(acak >> 28) - 8;
        const auto kanal = [&](int v) {
          return static_cast<std::uint32_t>(std::clamp(v + n, 0, 255));
        };
        c = kanal((x - fx) * 255 / fw) << 16 | kanal((y - fy) * 255 / fh) << 8 |
            kanal(128 + ((x + y) % 64));
      }
      g.titik(x, y, c);
    }
  }
  return std::move(g.data);
}

}  // namespace kavra::uji

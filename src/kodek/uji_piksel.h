#pragma once
// Test helper: a B G R A picture painted by tests of the planner and the encoders.
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/petak.h"

namespace kavra::uji {

struct Piksel {
  int lebar = 0;
  int tinggi = 0;
  std::vector<std::uint8_t> data;

  Piksel(int w, int h, std::uint32_t rgb = 0) : lebar(w), tinggi(h) {
    data.resize(static_cast<std::size_t>(w) * h * 4);
    isi({0, 0, w, h}, rgb);
  }
  void titik(int x, int y, std::uint32_t rgb) {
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
  void isi(Kotak r, std::uint32_t rgb) {
    for (int y = r.atas; y < r.bawah; ++y)
      for (int x = r.kiri; x < r.kanan; ++x) titik(x, y, rgb);
  }
  // Fills r with `n` distinct colours in a repeating sequence (n <= 65536).
  void warnaWarni(Kotak r, int n, std::uint32_t dasar = 0) {
    int i = 0;
    for (int y = r.atas; y < r.bawah; ++y)
      for (int x = r.kiri; x < r.kanan; ++x, ++i) {
        std::uint32_t j = static_cast<std::uint32_t>(i % n);
        titik(x, y, dasar ^ (((j >> 8) << 16) | ((j & 0xFF) << 8) | ((j * 7) & 0xFF)));
      }
  }
  std::span<const std::uint8_t> span() const { return data; }
};

}  // namespace kavra::uji

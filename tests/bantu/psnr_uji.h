#pragma once
// Peak signal-to-noise ratio of B G R A pictures over their three colour bytes, in dB; 99 when
// the pixels compared are equal.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kavra::uji {

// One picture's side of a comparison: its bytes, its width in pixels and the top-left corner of
// the rectangle compared.
struct SisiPsnr {
  std::span<const std::uint8_t> bgra;
  int lebar = 0;
  int x = 0, y = 0;
};

// The w × h rectangle of `a` against the same size in `b`; 0 when a rectangle does not fit its
// picture.
inline double psnrKotak(SisiPsnr a, SisiPsnr b, int w, int h) {
  const auto muat = [&](const SisiPsnr& s) {
    return s.x >= 0 && s.y >= 0 && s.lebar > 0 && s.x + w <= s.lebar &&
           (static_cast<std::size_t>(s.y + h - 1) * s.lebar + s.x + w) * 4 <= s.bgra.size();
  };
  if (w <= 0 || h <= 0 || !muat(a) || !muat(b)) return 0;
  double jumlah = 0;
  for (int j = 0; j < h; ++j) {
    const std::uint8_t* pa =
        a.bgra.data() + (static_cast<std::size_t>(a.y + j) * a.lebar + a.x) * 4;
    const std::uint8_t* pb =
        b.bgra.data() + (static_cast<std::size_t>(b.y + j) * b.lebar + b.x) * 4;
    for (int i = 0; i < w * 4; ++i) {
      if (i % 4 == 3) continue;
      const double d = double(pa[i]) - double(pb[i]);
      jumlah += d * d;
    }
  }
  const double mse = jumlah / (3.0 * w * h);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Two whole pictures, pixel by pixel over the pixels both hold.
inline double psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const int n = static_cast<int>(std::min(a.size(), b.size()) / 4);
  return psnrKotak({a, n}, {b, n}, n, 1);
}

}  // namespace kavra::uji

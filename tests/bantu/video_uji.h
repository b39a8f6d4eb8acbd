#pragma once
// A synthetic animation for the video tests: a smooth background that drifts, a disc moving
// across it and a band of stripes, different in every frame the way a playing video is.
#include <cmath>
#include <cstdint>
#include <vector>

namespace kavra::uji {

// Frame `t` of a lebar × tinggi animation as B G R A.
inline std::vector<std::uint8_t> animasiUji(int lebar, int tinggi, int t) {
  std::vector<std::uint8_t> g(static_cast<std::size_t>(lebar) * tinggi * 4);
  const double cx = lebar * (0.2 + 0.6 * (0.5 + 0.5 * std::sin(t * 0.15)));
  const double cy = tinggi * (0.5 + 0.3 * std::cos(t * 0.11));
  const double r = std::min(lebar, tinggi) * 0.2;
  for (int y = 0; y < tinggi; ++y) {
    for (int x = 0; x < lebar; ++x) {
      std::uint8_t* p = &g[(static_cast<std::size_t>(y) * lebar + x) * 4];
      int b = 40 + (x * 160 / std::max(lebar, 1) + t * 3) % 160;
      int gr = 60 + y * 120 / std::max(tinggi, 1) + t % 40;
      int m = 96 + static_cast<int>(40 * std::sin((x + y + t * 4) * 0.05));
      const double dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy < r * r) {
        m = 230;
        gr = 40;
        b = 30;
      }
      p[0] = static_cast<std::uint8_t>(b);
      p[1] = static_cast<std::uint8_t>(gr);
      p[2] = static_cast<std::uint8_t>(m);
      p[3] = 255;
    }
  }
  return g;
}

}  // namespace kavra::uji

#pragma once
// Test pictures for the viewer views: whole pictures and patches of one colour.
#include <cstdint>
#include <memory>

#include "dasar/jembatan_ui.h"

namespace kavra::uji {

// B G R A bytes of one colour given as 0xRRGGBB.
inline void isiWarna(std::vector<std::uint8_t>& v, std::size_t n, std::uint32_t rgb) {
  for (std::size_t i = 0; i < n; ++i) {
    v.push_back(std::uint8_t(rgb));
    v.push_back(std::uint8_t(rgb >> 8));
    v.push_back(std::uint8_t(rgb >> 16));
    v.push_back(0);  // the fourth byte carries nothing
  }
}

inline GambarBaru gambarPenuh(int lebar, int tinggi, std::uint32_t rgb, std::int64_t nomor = 1) {
  GambarBaru g;
  g.lebar = lebar;
  g.tinggi = tinggi;
  g.nomor = nomor;
  g.penuh = true;
  g.kotak = {{0, 0, lebar, tinggi}};
  isiWarna(g.piksel, std::size_t(lebar) * tinggi, rgb);
  return g;
}

inline GambarBaru gambarTambal(int lebar, int tinggi, KotakPiksel k, std::uint32_t rgb,
                               std::int64_t nomor = 2) {
  GambarBaru g;
  g.lebar = lebar;
  g.tinggi = tinggi;
  g.nomor = nomor;
  g.kotak = {k};
  isiWarna(g.piksel, std::size_t(k.w) * k.h, rgb);
  return g;
}

}  // namespace kavra::uji

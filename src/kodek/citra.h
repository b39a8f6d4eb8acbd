#pragma once
// A decoded image ready to be painted onto a canvas. It only points at pixels owned elsewhere.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kavra {

struct WarnaRgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct Citra {
  enum class Jenis {
    BGRA,   // 4 bytes per pixel: blue, green, red, alpha (alpha is ignored when painted)
    Indeks  // 1 byte per pixel: an index into `palet`; an index past its end paints black
  };
  Jenis jenis = Jenis::BGRA;
  int lebar = 0;
  int tinggi = 0;
  const std::uint8_t* data = nullptr;  // first row; rows top to bottom
  std::size_t jarak = 0;               // bytes from one row to the next
  std::span<const WarnaRgb> palet;     // Indeks only; at most 256 entries are used
};

}  // namespace kavra

#pragma once
// PNG payload decoder for the canvas (libpng). Indexed images stay indexed (one byte per pixel
// with their palette); every other kind is converted to B G R A. Scratch buffers grow to the
// largest image seen and are reused. One task at a time.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kodek/citra.h"

namespace kavra {

class UraiPng {
 public:
  // Decodes one PNG. Returns none when the data does not decode or the image is wider than
  // `maksLebar` or taller than `maksTinggi`; the size is checked from the header before any
  // pixel memory is allocated. The result points into this object until the next call.
  std::optional<Citra> urai(std::span<const std::uint8_t> isi, int maksLebar, int maksTinggi);

 private:
  std::vector<std::uint8_t> piksel_;
  std::vector<std::uint8_t*> baris_;
  std::array<WarnaRgb, 256> palet_{};
};

}  // namespace kavra

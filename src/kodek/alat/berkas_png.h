#pragma once
// PNG files for the codec tool: reading pictures as B G R A and writing canvases.
#include <cstdint>
#include <string>
#include <vector>

#include "dasar/galat.h"

namespace kavra {

struct GambarBerkas {
  int lebar = 0;
  int tinggi = 0;
  std::vector<std::uint8_t> piksel;  // B G R A, alpha 255
};

// Reads any PNG as B G R A (alpha forced to 255). Fails with a text naming the file.
Hasil<GambarBerkas> bacaPng(const std::string& jalur);

// Writes B G R A pixels as an 8-bit RGB PNG (alpha dropped). Fails with a text naming the file.
Hasil<void> tulisPng(const std::string& jalur, int lebar, int tinggi,
                     const std::vector<std::uint8_t>& piksel);

}  // namespace kavra

#pragma once
// Change map: which tiles of the current picture differ from the previous one.
#include <cstdint>
#include <span>

#include "kodek/petak.h"

namespace kavra {

// One flag per tile of the lebar x tinggi grid. With no previous picture (empty span), or one of
// another length, every tile is changed. Tiles are compared row by row with memcmp, stopping at
// the first differing row. A current picture smaller than lebar x tinggi gives an empty map.
PetaUbah petaUbah(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> sekarang,
                  int lebar, int tinggi);

// As above, writing into `peta` (its storage is reused from call to call).
void petaUbah(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> sekarang,
              int lebar, int tinggi, PetaUbah& peta);

}  // namespace kavra

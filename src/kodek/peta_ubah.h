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

// As above for a previous picture of the same size, but only the tiles that meet one of the
// rectangles `ubah` are compared: the caller knows the rest cannot differ. Rectangles are cut to
// the picture. A previous picture of another size marks every tile.
void petaUbahDalam(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> sekarang,
                   int lebar, int tinggi, std::span<const Kotak> ubah, PetaUbah& peta);

// Copies the tiles flagged in `peta` from `dari` into `ke`; both hold lebar x tinggi pixels.
void salinPetak(std::span<const std::uint8_t> dari, std::span<std::uint8_t> ke, int lebar,
                int tinggi, const PetaUbah& peta);

}  // namespace kavra

#pragma once
// Cropping planned palette boxes to the pixels that changed, so a small change inside a tile
// sends a small box. Any rectangle is valid in the frame format, so every viewer decodes it.
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/rencana.h"

namespace kavra {

// For each class-2 box of `kotak` that no photo region (class 3) of the plan overlaps, shrinks
// it to the bounding rectangle of the pixels where `kini` differs from `sebelum` (both lebar
// pixels wide, same size); when the changes lie in at most three tiles and cover a small part
// of that rectangle, the box becomes one box per tile's changed rectangle instead. A box without
// any differing pixel stays as it is. Photo regions are never cropped: exact boxes inside them must
// cover their whole tiles.
void pangkasKotak(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> kini,
                  int lebar, std::vector<RencanaKotak>& kotak);

// The rectangle of the pixels of `r` where the two pictures differ; empty when none does.
Kotak kotakBeda(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> kini,
                int lebar, const Kotak& r);

}  // namespace kavra

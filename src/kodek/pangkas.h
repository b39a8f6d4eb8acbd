#pragma once
// Cropping planned palette boxes to the pixels that changed, so a small change inside a tile
// sends a small box. Any rectangle is valid in the frame format, so every viewer decodes it.
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/rencana.h"

namespace kavra {

// Shrinks each photo region (class 3) of `kotak` to the bounding rectangle of the pixels where
// `kini` differs from `sebelum` (both lebar pixels wide, same size). Then each class-2 box that
// no photo region overlaps is shrunk the same way; when its changes lie in at most three tiles
// and cover a small part of that rectangle, it becomes one box per tile's changed rectangle
// instead. A box without any differing pixel stays as it is. A palette box that a photo region
// overlaps keeps its whole tiles, since it must repaint exactly what the region made lossy.
void pangkasKotak(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> kini,
                  int lebar, std::vector<RencanaKotak>& kotak);

// The rectangle of the pixels of `r` where the two pictures differ; empty when none does.
Kotak kotakBeda(std::span<const std::uint8_t> sebelum, std::span<const std::uint8_t> kini,
                int lebar, const Kotak& r);

}  // namespace kavra

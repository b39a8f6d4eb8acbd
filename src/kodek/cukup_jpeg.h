#pragma once
// How close the viewer's copy is after JPEG boxes: the host decodes what it sent and compares it
// with the picture it encoded, tile by tile, to learn which tiles need no further refresh.
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/petak.h"

namespace kavra {

// Flags in `cukup` (one per tile of a lebar x tinggi grid) the tiles touched by a JPEG box of
// the frame messages `pesan` whose decoded pixels are within `psnrMin` dB of `asli` (the picture
// the boxes were encoded from) over the whole tile. A tile touched by a box that does not decode
// at its own size (scaled boxes, broken data) is never flagged; tiles no JPEG box touched are 0.
void tandaiJpegCukup(std::span<const std::vector<std::uint8_t>> pesan,
                     std::span<const std::uint8_t> asli, int lebar, int tinggi, double psnrMin,
                     PetaUbah& cukup);

}  // namespace kavra

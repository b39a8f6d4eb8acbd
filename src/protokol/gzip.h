#pragma once
// gzip streams for JSON frames.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dasar/galat.h"

namespace kavra {

// Compresses `data` as one gzip stream at compression level `tingkat`.
std::vector<std::uint8_t> kempesGzip(std::span<const std::uint8_t> data, int tingkat = 1);

// Decompresses a gzip stream (members may follow one another), keeping at most `batas` bytes of
// output; the rest is cut off without an error. Header, data and checksum errors are returned.
Hasil<std::vector<std::uint8_t>> kembangGzip(std::span<const std::uint8_t> data, std::size_t batas);

}  // namespace kavra

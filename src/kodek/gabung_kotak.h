#pragma once
// Joining small palette boxes that lie one above the other: every PNG carries about eighty
// bytes of container and palette, which the lines of a terminal pay once per tile row.
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/rencana.h"

namespace kavra {

// Joins class-2 boxes of `kotak` whose rectangles overlap in columns and are at most
// kCelahGabung rows apart into their bounding rectangle, when that rectangle holds at most
// kLuasGabungMaks pixels, wastes at most a quarter of itself on pixels of neither box, overlaps
// no other box of the list and has at most `batasWarna` colours in `gambar` (lebar pixels wide),
// so the joined box stays exact. Reads the picture only.
void gabungKotakPalet(std::span<const std::uint8_t> gambar, int lebar, int batasWarna,
                      std::vector<RencanaKotak>& kotak);

inline constexpr int kCelahGabung = 8;
inline constexpr long long kLuasGabungMaks = 16384;

}  // namespace kavra

#pragma once
// Writing finished boxes as one frame message.
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/kodekan.h"

namespace kavra {

// Bytes the message of these boxes takes: 7 + the sum of (13 + payload length).
std::size_t panjangBingkai(std::span<const KotakJadi* const> kotak);

// Writes the header (version 3, lebar, tinggi, box count) and one record per box in list order.
// Every number is written as its low 16 or 32 bits. The result is allocated once, at its final
// size.
std::vector<std::uint8_t> tulisBingkai(int lebar, int tinggi, std::span<const KotakJadi> kotak);
std::vector<std::uint8_t> tulisBingkai(int lebar, int tinggi,
                                       std::span<const KotakJadi* const> kotak);

}  // namespace kavra

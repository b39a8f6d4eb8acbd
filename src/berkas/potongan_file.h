#pragma once
// The file chunk inside a binary "remote_layar": byte 2, the transfer id as an unsigned 32-bit
// little-endian number, then 1 to 196608 bytes of file data.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kavra {

inline constexpr std::uint8_t kTandaPotong = 2;
inline constexpr std::size_t kKepalaPotong = 5;

// Writes a chunk's 5-byte head for transfer `id` at the start of `ke` (at least 5 bytes).
void tulisKepalaPotong(std::span<std::uint8_t> ke, std::uint32_t id);

// Builds one chunk; `data` is copied after the 5-byte head.
std::vector<std::uint8_t> susunPotongan(std::uint32_t id, std::span<const std::uint8_t> data);

struct PotonganFile {
  std::uint32_t id = 0;
  std::span<const std::uint8_t> data;  // refers into the payload it was read from
};

// Reads a chunk's head. Nothing for a payload shorter than 5 bytes or not marked 2.
std::optional<PotonganFile> bacaPotongan(std::span<const std::uint8_t> payload);

}  // namespace kavra

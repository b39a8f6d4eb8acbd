/*
 * Builds and reads the binary file chunk: a one-byte mark, the transfer id lowest byte first, then
 * the data. susunPotongan sizes one vector for head plus data and fills the head through
 * tulisKepalaPotong. bacaPotongan reverses this without copying, so its data span points into the
 * caller's payload.
 */
#include "berkas/potongan_file.h"

#include <algorithm>

namespace kavra {

void tulisKepalaPotong(std::span<std::uint8_t> ke, std::uint32_t id) {
  ke[0] = kTandaPotong;
  for (std::size_t i = 0; i < 4; ++i) ke[1 + i] = static_cast<std::uint8_t>(id >> (8 * i));
}

std::vector<std::uint8_t> susunPotongan(std::uint32_t id, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> b(kKepalaPotong + data.size());
  tulisKepalaPotong(b, id);
  std::copy(data.begin(), data.end(), b.begin() + kKepalaPotong);
  return b;
}

std::optional<PotonganFile> bacaPotongan(std::span<const std::uint8_t> payload) {
  if (payload.size() < kKepalaPotong || payload[0] != kTandaPotong) return std::nullopt;
  PotonganFile p;
  for (int i = 0; i < 4; ++i) p.id |= std::uint32_t{payload[1 + i]} << (8 * i);
  p.data = payload.subspan(kKepalaPotong);
  return p;
}

}  // namespace kavra

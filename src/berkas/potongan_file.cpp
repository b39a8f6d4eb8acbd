#include "berkas/potongan_file.h"

namespace kavra {

std::vector<std::uint8_t> susunPotongan(std::uint32_t id, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> b;
  b.reserve(kKepalaPotong + data.size());
  b.push_back(kTandaPotong);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
  b.insert(b.end(), data.begin(), data.end());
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

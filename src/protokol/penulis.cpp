#include "protokol/penulis.h"

#include "protokol/bingkai.h"

namespace kavra {

Hasil<void> Penulis::Tulis(const Pesan& p) {
  // Prefix and body go out in one write: the bytes are those of two writes, without a lone
  // 5-byte packet on the wire.
  auto bingkai = bingkaiJson(p);
  if (!bingkai) return gagal(bingkai.error());
  std::lock_guard kunci(mu_);
  return w_->tulis(*bingkai);
}

Hasil<void> Penulis::TulisBiner(std::string_view jenis, std::uint64_t id,
                                std::span<const std::uint8_t> payload) {
  return TulisBinerEkor(jenis, id, payload, {});
}

Hasil<void> Penulis::TulisBinerEkor(std::string_view jenis, std::uint64_t id,
                                    std::span<const std::uint8_t> payload,
                                    std::span<const std::uint8_t> ekor) {
  auto kepala = kepalaBiner(jenis, id, payload.size() + ekor.size());
  if (!kepala) return gagal(kepala.error());
  std::lock_guard kunci(mu_);
  if (auto r = w_->tulis(*kepala, !payload.empty() || !ekor.empty()); !r) return r;
  if (!payload.empty()) {
    if (auto r = w_->tulis(payload, !ekor.empty()); !r) return r;
  }
  if (ekor.empty()) return {};
  return w_->tulis(ekor);
}

}  // namespace kavra

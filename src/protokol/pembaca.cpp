#include "protokol/pembaca.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "protokol/bingkai.h"

namespace kavra {
namespace {
// Bodies up to this size get their exact buffer at once; larger ones grow as bytes arrive, so a
// prefix that lies about its length cannot make the process reserve memory it never fills.
constexpr std::size_t kAlokasiLangsung = 2u << 20;
// Bodies up to this size may reuse the previous frame's buffer once nobody else holds it, so a
// steady stream of screen frames does not fault in fresh pages for every frame.
constexpr std::size_t kBatasDaur = 4u << 20;
}  // namespace

Pembaca::Pembaca(std::shared_ptr<AliranBaca> r, std::size_t ukuranBuffer)
    : r_(std::move(r)), buf_(std::max<std::size_t>(ukuranBuffer, 16)) {}

Hasil<void> Pembaca::bacaPenuh(std::uint8_t* ke, std::size_t n) {
  std::size_t ada = std::min(n, akhir_ - awal_);
  if (ada > 0) {
    std::memcpy(ke, buf_.data() + awal_, ada);
    awal_ += ada;
    ke += ada;
    n -= ada;
  }
  while (n > 0) {
    if (n >= buf_.size()) {
      // Large reads go straight into the destination.
      auto k = r_->baca(std::span<std::uint8_t>(ke, n));
      if (!k) return gagal(k.error());
      ke += *k;
      n -= *k;
      continue;
    }
    auto k = r_->baca(buf_);
    if (!k) return gagal(k.error());
    awal_ = 0;
    akhir_ = *k;
    std::size_t ambil = std::min(n, akhir_);
    std::memcpy(ke, buf_.data(), ambil);
    awal_ = ambil;
    ke += ambil;
    n -= ambil;
  }
  return {};
}

Hasil<std::shared_ptr<std::vector<std::uint8_t>>> Pembaca::bacaBadan(std::size_t n) {
  std::shared_ptr<std::vector<std::uint8_t>> badan;
  if (daur_ && daur_.use_count() == 1 && n <= daur_->capacity()) {
    std::atomic_thread_fence(std::memory_order_acquire);  // pairs with the last owner's release
    badan = std::move(daur_);
  } else {
    badan = std::make_shared<std::vector<std::uint8_t>>();
  }
  daur_.reset();
  if (n <= kAlokasiLangsung) {
    badan->resize(n);
    if (auto r = bacaPenuh(badan->data(), n); !r) return gagal(r.error());
    if (badan->capacity() <= kBatasDaur) daur_ = badan;
    return badan;
  }
  std::size_t terisi = 0;
  badan->reserve(kAlokasiLangsung);
  while (terisi < n) {
    std::size_t target = std::min(n, std::max(kAlokasiLangsung, 2 * terisi));
    badan->reserve(target);
    badan->resize(target);
    if (auto r = bacaPenuh(badan->data() + terisi, target - terisi); !r) return gagal(r.error());
    terisi = target;
  }
  return badan;
}

Hasil<Pesan> Pembaca::Baca() {
  std::array<std::uint8_t, kPanjangPrefix> prefix;
  if (auto r = bacaPenuh(prefix.data(), prefix.size()); !r) return gagal(r.error());
  std::size_t panjang = panjangDariPrefix(prefix);
  if (panjang > kBatasBadan) return gagal("bingkai terlalu besar");
  auto badan = bacaBadan(panjang);
  if (!badan) return gagal(badan.error());
  return uraiBadan(prefix[4], std::move(*badan));
}

}  // namespace kavra

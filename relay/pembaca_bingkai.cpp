/*
 * Reads length-prefixed frames from one link's stream. The fixed-size prefix is gathered in the 8
 * KiB read-ahead buffer. The body then takes what was already read ahead, and the rest arrives
 * either through that buffer (a small remainder) or straight into the body. Each growth step of a
 * body is charged to the shared AnggaranMemori and counted in dipesan_, which is given back when
 * the frame completes or on henti. Bodies up to kBadanBekasMaks go into a four-slot ring and are
 * handed out again once nobody else holds them. ada/ambil/isi/buang share the same buffer, so
 * bytes read ahead during the upgrade exchange become the start of the first frame.
 */
#include "relay/pembaca_bingkai.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "dasar/format.h"

namespace kavra {
namespace {

constexpr std::size_t kAwalBadan = 65536;  // a body buffer starts this big and doubles as it fills

}  // namespace

PembacaBingkai::PembacaBingkai(AnggaranMemori& anggaran, Sumber sumber)
    : anggaran_(anggaran), sumber_(std::move(sumber)), buf_(kUkuranBuffer) {}

void PembacaBingkai::henti() {
  berhenti_ = true;
  // Zeroing dipesan_ after giving it back means a second call (the destructor after an explicit
  // henti) gives nothing back twice.
  anggaran_.lepas(dipesan_);
  dipesan_ = 0;
}

std::string_view PembacaBingkai::ada() const {
  return {reinterpret_cast<const char*>(buf_.data()) + awal_, akhir_ - awal_};
}

// Clamped, so taking more than was read ahead just empties the buffer.
void PembacaBingkai::ambil(std::size_t n) { awal_ += std::min(n, akhir_ - awal_); }

void PembacaBingkai::rapatkan() {
  std::memmove(buf_.data(), buf_.data() + awal_, akhir_ - awal_);
  akhir_ -= awal_;
  awal_ = 0;
}

asio::awaitable<Hasil<void>> PembacaBingkai::isi() {
  if (akhir_ == buf_.size()) {
    // A full buffer with nothing taken cannot make room, so it fails; otherwise compacting frees
    // awal_ bytes at the end.
    if (awal_ == 0) co_return gagal("penyangga baca penuh");
    rapatkan();
  }
  auto n = co_await sumber_(buf_.data() + akhir_, buf_.size() - akhir_);
  if (!n) co_return gagal(n.error());
  akhir_ += *n;
  co_return Hasil<void>{};
}

asio::awaitable<Hasil<void>> PembacaBingkai::buang() {
  awal_ = akhir_ = 0;
  auto n = co_await sumber_(buf_.data(), buf_.size());
  if (!n) co_return gagal(n.error());
  co_return Hasil<void>{};
}

bool PembacaBingkai::tumbuh(BadanRelay& badan, std::size_t perlu, std::size_t panjang) {
  if (badan.size() >= perlu) return true;
  if (berhenti_) return false;
  // Example for a 200000-byte body with perlu 100: max(100, 0, 65536) gives 65536, which the next
  // steps double to 131072 and then cap at 200000.
  std::size_t baru = std::min(panjang, std::max({perlu, badan.size() * 2, kAwalBadan}));
  // A small rest is taken now: growing again would move the whole body for a few bytes (a
  // 64 KiB payload with its binary head is just over a step).
  if (panjang - baru < baru / 4) baru = panjang;
  const std::size_t tambah = baru - badan.size();
  // The budget is charged before any memory is touched; on refusal the body keeps its size and
  // dipesan_ still holds the earlier steps until baca completes or henti runs.
  if (!anggaran_.pesan(tambah)) return false;
  dipesan_ += tambah;
  badan.reserve(baru);
  badan.resize(baru);
  return true;
}

std::shared_ptr<BadanRelay> PembacaBingkai::badanBaru(std::size_t panjang) {
  if (panjang <= kBadanBekasMaks) {
    // Only bodies small enough to be kept look in the ring; larger ones are always fresh.
    for (auto& b : bekas_) {
      // The last other holder let go on another thread: its release pairs with this fence.
      if (b && b.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);
        auto badan = std::move(b);
        // clear only drops the size, so tumbuh charges the budget again for the whole body even
        // though its capacity is reused.
        badan->clear();
        return badan;
      }
    }
  }
  return std::make_shared<BadanRelay>();
}

void PembacaBingkai::simpanBekas(const std::shared_ptr<BadanRelay>& badan) {
  if (badan->capacity() > kBadanBekasMaks) return;
  for (auto& b : bekas_) {
    if (b == badan) return;
  }
  // The ring overwrites its oldest slot; a body dropped from it lives on only as long as its other
  // holders.
  bekas_[bekasBerikut_] = badan;
  bekasBerikut_ = (bekasBerikut_ + 1) % kJumlahBekas;
}

asio::awaitable<Hasil<void>> PembacaBingkai::bacaPrefix() {
  while (akhir_ - awal_ < kPanjangPrefix) {
    // Compacts when nothing is unread or when a whole prefix would not fit after awal_.
    if (awal_ == akhir_ || buf_.size() - awal_ < kPanjangPrefix) rapatkan();
    auto n = co_await sumber_(buf_.data() + akhir_, buf_.size() - akhir_);
    if (!n) co_return gagal(n.error());
    akhir_ += *n;
  }
  co_return Hasil<void>{};
}

asio::awaitable<Hasil<BingkaiMasuk>> PembacaBingkai::baca(std::size_t batasBiner,
                                                          std::size_t batasJson) {
  auto prefix = co_await bacaPrefix();
  if (!prefix) co_return gagal(prefix.error());
  BingkaiMasuk b;
  std::memcpy(b.prefix.data(), buf_.data() + awal_, kPanjangPrefix);
  awal_ += kPanjangPrefix;
  const std::size_t panjang = panjangDariPrefix(b.prefix);
  // Every kind other than binary, gzip included, is held to batasJson.
  const std::size_t batas = b.jenis() == kBingkaiBiner ? batasBiner : batasJson;
  if (panjang > batas)
    co_return gagal(susunTeks("bingkai %d B melewati batas %d B", panjang, batas));
  b.badan = badanBaru(panjang);
  auto& badan = *b.badan;
  // Bytes already read ahead fill the body first; a body of 0 bytes gets terisi 0, and tumbuh
  // returns true at once.
  std::size_t terisi = std::min(panjang, akhir_ - awal_);
  if (!tumbuh(badan, terisi, panjang)) co_return gagal(kMemoriPenuh);
  if (terisi > 0) std::memcpy(badan.data(), buf_.data() + awal_, terisi);
  awal_ += terisi;
  while (terisi < panjang) {
    const std::size_t sisa = panjang - terisi;
    if (sisa < buf_.size()) {
      // A small remainder: read into the buffer so the next frames come with it.
      if (!tumbuh(badan, panjang, panjang)) co_return gagal(kMemoriPenuh);
      // Resetting the buffer is safe here: terisi < panjang means every read-ahead byte was
      // already copied into the body.
      awal_ = akhir_ = 0;
      auto n = co_await sumber_(buf_.data(), buf_.size());
      if (!n) co_return gagal(n.error());
      akhir_ = *n;
      const std::size_t salin = std::min(sisa, akhir_);
      std::memcpy(badan.data() + terisi, buf_.data(), salin);
      // Bytes past the body's end stay read ahead as the start of the next frame.
      awal_ = salin;
      terisi += salin;
    } else {
      // Asking for terisi + 1 grows by at least one doubling step, so a slow peer's body holds
      // only a little more than it has sent.
      if (!tumbuh(badan, terisi + 1, panjang)) co_return gagal(kMemoriPenuh);
      auto n = co_await sumber_(badan.data() + terisi, badan.size() - terisi);
      if (!n) co_return gagal(n.error());
      terisi += *n;
    }
  }
  anggaran_.lepas(dipesan_);
  dipesan_ = 0;
  simpanBekas(b.badan);
  co_return b;
}

}  // namespace kavra

/*
 * Keeps the codes that are online in daring_ and, separately, a bounded memory of each code's last
 * holder. urutan_ lists the remembered codes oldest first, and each pemegangTerakhir_ entry holds
 * an iterator to its own list node, so ingat can move or drop it without a search. daftar prunes
 * expired holders, gives back a previous code only when it is free and has a matching fingerprint,
 * and otherwise draws random codes.
 */
#include "relay/daftar_kode.h"

#include <algorithm>
#include <array>

#include "dasar/acak.h"
#include "relay/salam.h"
#include "relay/simpan_kode.h"

namespace kavra {
namespace {

// Writes digits from the right, so 4207 becomes "004207"; only the low six digits of larger values
// are kept.
std::string enamAngka(std::uint32_t n) {
  std::string t(6, '0');
  for (int i = 5; i >= 0; --i, n /= 10) t[static_cast<std::size_t>(i)] = char('0' + n % 10);
  return t;
}

}  // namespace

DaftarKode::DaftarKode(std::function<std::uint32_t()> acak, std::chrono::hours simpan,
                       std::size_t ingatMaks)
    : acak_(std::move(acak)), simpan_(simpan), ingatMaks_(std::max<std::size_t>(ingatMaks, 1)) {}

std::string DaftarKode::kodeAcak() { return enamAngka(acakSejuta()); }

std::uint32_t DaftarKode::acakSejuta() {
  // 4,294,000,000 is the largest multiple of 1,000,000 below 2^32; rejecting the rest keeps
  // every code equally likely.
  for (;;) {
    std::array<std::uint8_t, 4> b;
    acakIsi(b);
    std::uint32_t v = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                      (std::uint32_t{b[2]} << 8) | b[3];
    if (v < 4'294'000'000u) return v % 1'000'000u;
  }
}

Hasil<std::string> DaftarKode::daftar(std::uint64_t tautan, const std::string& toko,
                                      const std::string& kodeLama, Jam::time_point kini) {
  // Pruning first means expired holders neither grant an old code nor block a fresh one during the
  // early tries.
  bersihkan(kini);
  std::string kode;
  // An empty application ID gives an empty fingerprint, so no previous code is reused for it.
  std::string sidik = toko.empty() ? std::string() : SimpanKode::sidik(toko);
  if (!toko.empty() && kodeSah(kodeLama) && !daring_.contains(kodeLama)) {
    auto it = pemegangTerakhir_.find(kodeLama);
    if (it != pemegangTerakhir_.end() && it->second.sidik == sidik) kode = kodeLama;
  }
  // Prefer codes nobody held before, so a host that comes back later finds its code free; then
  // take any free code.
  for (int coba = 0; kode.empty() && coba < 200; ++coba) {
    std::string k = enamAngka(acak_());
    if (daring_.contains(k)) continue;
    if (coba < 20 && pemegangTerakhir_.contains(k)) continue;
    kode = k;
  }
  if (kode.empty()) return gagal(kTolakPenuh);
  daring_[kode] = {tautan, sidik};
  ingat(kode, sidik, kini);
  if (saatIngat_) saatIngat_(kode, sidik);
  return kode;
}

bool DaftarKode::pasang(const std::string& kode, std::uint64_t tautan, const std::string& sidik,
                        Jam::time_point kini) {
  // emplace never overwrites, so on false the existing registration stays untouched.
  if (!daring_.emplace(kode, Daring{tautan, sidik}).second) return false;
  ingat(kode, sidik, kini);
  return true;
}

std::vector<KodeDaring> DaftarKode::semuaDaring() const {
  std::vector<KodeDaring> semua;
  semua.reserve(daring_.size());
  for (const auto& [kode, d] : daring_) semua.push_back({kode, d.sidik});
  return semua;
}

void DaftarKode::pulihkan(const std::string& kode, const std::string& sidik,
                          Jam::time_point waktu) {
  // Entries with a malformed code or an empty fingerprint are skipped.
  if (!kodeSah(kode) || sidik.empty()) return;
  ingat(kode, sidik, waktu);
}

void DaftarKode::ingat(const std::string& kode, const std::string& sidik, Jam::time_point kini) {
  // Remembering a code again moves it to the back, which keeps urutan_ in time order for
  // bersihkan.
  if (auto it = pemegangTerakhir_.find(kode); it != pemegangTerakhir_.end()) {
    urutan_.erase(it->second.urutan);
    pemegangTerakhir_.erase(it);
  }
  // ingatMaks_ is at least 1, so this loop ends and always leaves room for the new entry.
  while (pemegangTerakhir_.size() >= ingatMaks_) {
    pemegangTerakhir_.erase(urutan_.front());
    urutan_.pop_front();
  }
  urutan_.push_back(kode);
  pemegangTerakhir_[kode] = Pemegang{sidik, kini, std::prev(urutan_.end())};
}

void DaftarKode::bersihkan(Jam::time_point kini) {
  while (!urutan_.empty()) {
    auto it = pemegangTerakhir_.find(urutan_.front());
    // Stops at the first holder that is still young, which relies on urutan_ being oldest first.
    if (kini - it->second.waktu < simpan_) break;
    pemegangTerakhir_.erase(it);
    urutan_.pop_front();
  }
}

// Only the online entry goes; the last holder stays, so the host can get this code back later.
void DaftarKode::lepas(const std::string& kode) { daring_.erase(kode); }

std::optional<std::uint64_t> DaftarKode::cari(const std::string& kode) const {
  auto it = daring_.find(kode);
  if (it == daring_.end()) return std::nullopt;
  return it->second.tautan;
}

}  // namespace kavra

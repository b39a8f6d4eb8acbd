/*
 * Each address maps to a deque of failure times, oldest first; buang drops entries at least one
 * window old from the front, boleh and gagalCari trim before counting, and bersihkan sweeps every
 * address, erasing those left empty.
 */
#include "relay/batas_cari.h"

namespace kavra {

void BatasCari::buang(std::deque<Waktu>& d, Waktu sekarang) const {
  while (!d.empty() && sekarang - d.front() >= jendela_) d.pop_front();
}

bool BatasCari::boleh(const std::string& alamat, Waktu sekarang) {
  auto it = gagal_.find(alamat);
  if (it == gagal_.end()) return true;
  buang(it->second, sekarang);
  if (it->second.empty()) {
    gagal_.erase(it);
    return true;
  }
  return static_cast<int>(it->second.size()) < batas_;
}

bool BatasCari::gagalCari(const std::string& alamat, Waktu sekarang) {
  // Many addresses at once (a spread-out attack): sweep before growing further.
  if (gagal_.size() >= 65536 && !gagal_.contains(alamat)) bersihkan(sekarang);
  auto& d = gagal_[alamat];
  buang(d, sekarang);
  d.push_back(sekarang);
  while (static_cast<int>(d.size()) > batas_ && !d.empty()) d.pop_front();
  return static_cast<int>(d.size()) == batas_;
}

void BatasCari::bersihkan(Waktu sekarang) {
  for (auto it = gagal_.begin(); it != gagal_.end();) {
    buang(it->second, sekarang);
    it = it->second.empty() ? gagal_.erase(it) : std::next(it);
  }
}

}  // namespace kavra

#pragma once
// Limit on failed code look-ups per source address, so codes cannot be guessed by brute force:
// at most `batas` failures within a sliding window. Memory stays bounded: each address keeps at
// most `batas` times and idle addresses are dropped. Not thread-safe: the relay guards it with
// its registry lock.
#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>

namespace kavra {

class BatasCari {
 public:
  using Waktu = std::chrono::steady_clock::time_point;

  BatasCari(int batas, std::chrono::milliseconds jendela) : batas_(batas), jendela_(jendela) {}

  // False while `alamat` has used up its failures in the window.
  bool boleh(const std::string& alamat, Waktu sekarang);
  // Records one failed look-up; true when it used up the address's allowance.
  bool gagalCari(const std::string& alamat, Waktu sekarang);
  // Drops addresses whose failures have all left the window.
  void bersihkan(Waktu sekarang);
  std::size_t jumlahAlamat() const { return gagal_.size(); }

 private:
  void buang(std::deque<Waktu>& d, Waktu sekarang) const;

  int batas_;
  std::chrono::milliseconds jendela_;
  std::unordered_map<std::string, std::deque<Waktu>> gagal_;
};

}  // namespace kavra

#pragma once
// The online hosts by computer code. Codes are six random digits from the cryptographic source,
// unique among online hosts; a host's previous code is given back only when it is free and was
// last held by the same application ID. That memory of past holders is bounded: an entry is
// forgotten after `simpan`, and beyond `ingatMaks` entries the oldest go first. Holders are
// known by the SHA-256 fingerprint of their application ID, which is also what goes to disk.
// Not thread-safe: the relay guards it with its registry lock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dasar/galat.h"

namespace kavra {

// An online code with its holder's fingerprint.
struct KodeDaring {
  std::string kode;
  std::string sidik;
};

class DaftarKode {
 public:
  using Jam = std::chrono::steady_clock;

  // `acak` gives uniformly random numbers below 1,000,000 (tests pass a fixed sequence).
  explicit DaftarKode(std::function<std::uint32_t()> acak = acakSejuta,
                      std::chrono::hours simpan = std::chrono::hours(24),
                      std::size_t ingatMaks = 100'000);

  // Registers link `tautan` with application ID `toko` at time `kini`; returns its code, or
  // kTolakPenuh when no free code was found.
  Hasil<std::string> daftar(std::uint64_t tautan, const std::string& toko,
                            const std::string& kodeLama, Jam::time_point kini = Jam::now());
  // Called with (code, holder fingerprint) whenever a code gets a holder, to keep it on disk.
  void saatIngat(std::function<void(const std::string&, const std::string&)> f) {
    saatIngat_ = std::move(f);
  }
  // Takes back a holder remembered before a restart, registered at `waktu`. Call oldest first.
  void pulihkan(const std::string& kode, const std::string& sidik, Jam::time_point waktu);
  // Forgets the holders older than the keeping time.
  void bersihkan(Jam::time_point kini);
  // Codes remembered with their last holder.
  std::size_t jumlahIngat() const { return pemegangTerakhir_.size(); }
  // Registers link `tautan` under `kode`, which a group of relays assigned to holder `sidik`.
  // False when the code is online here already.
  bool pasang(const std::string& kode, std::uint64_t tautan, const std::string& sidik,
              Jam::time_point kini = Jam::now());
  // Whether `kode` is online here.
  bool daring(const std::string& kode) const { return daring_.contains(kode); }
  // Every online code with its holder's fingerprint.
  std::vector<KodeDaring> semuaDaring() const;
  // Frees the code of a host that went offline; its last holder stays remembered.
  void lepas(const std::string& kode);
  // The link registered under `kode`, if online.
  std::optional<std::uint64_t> cari(const std::string& kode) const;
  std::size_t jumlah() const { return daring_.size(); }

  // A uniform number below 1,000,000 from the cryptographic source.
  static std::uint32_t acakSejuta();
  // A code from it: six digits, leading zeros kept.
  static std::string kodeAcak();

 private:
  struct Pemegang {
    std::string sidik;
    Jam::time_point waktu;
    std::list<std::string>::iterator urutan;
  };
  void ingat(const std::string& kode, const std::string& sidik, Jam::time_point kini);

  std::function<std::uint32_t()> acak_;
  std::function<void(const std::string&, const std::string&)> saatIngat_;
  std::chrono::hours simpan_;
  std::size_t ingatMaks_;
  struct Daring {
    std::uint64_t tautan = 0;
    std::string sidik;
  };
  std::unordered_map<std::string, Daring> daring_;              // code -> link
  std::unordered_map<std::string, Pemegang> pemegangTerakhir_;  // code -> last holder
  std::list<std::string> urutan_;                               // codes, oldest holder first
};

}  // namespace kavra

#pragma once
// The online hosts by computer code. Codes are six random digits from the cryptographic source,
// unique among online hosts; a host's previous code is given back only when it is free and was
// last held by the same application ID. Not thread-safe: the relay's I/O thread owns it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "dasar/galat.h"

namespace kavra {

class DaftarKode {
 public:
  // `acak` gives uniformly random numbers below 1,000,000 (tests pass a fixed sequence).
  explicit DaftarKode(std::function<std::uint32_t()> acak = acakSejuta);

  // Registers link `tautan` with application ID `toko`; returns its code, or kTolakPenuh when no
  // free code was found.
  Hasil<std::string> daftar(std::uint64_t tautan, const std::string& toko,
                            const std::string& kodeLama);
  // Frees the code of a host that went offline; its last holder stays remembered.
  void lepas(const std::string& kode);
  // The link registered under `kode`, if online.
  std::optional<std::uint64_t> cari(const std::string& kode) const;
  std::size_t jumlah() const { return daring_.size(); }

  // A uniform number below 1,000,000 from the cryptographic source.
  static std::uint32_t acakSejuta();

 private:
  std::function<std::uint32_t()> acak_;
  std::unordered_map<std::string, std::uint64_t> daring_;          // code -> link
  std::unordered_map<std::string, std::string> pemegangTerakhir_;  // code -> application ID
};

}  // namespace kavra

#pragma once
// The symmetric half of the XX handshake: the chaining key, the handshake hash and the cipher
// keyed from them, mixed with SHA-256 and HMAC-SHA256 HKDF. Used only by JabatXX.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "dasar/galat.h"
#include "sandi/kunci.h"
#include "sandi/sandi_arah.h"

namespace kavra {

class KeadaanSimetris {
 public:
  // Starts from the protocol name (at most 32 bytes, zero-padded) as both h and ck.
  explicit KeadaanSimetris(std::string_view namaProtokol);
  ~KeadaanSimetris();
  KeadaanSimetris(KeadaanSimetris&&) noexcept = default;
  KeadaanSimetris& operator=(KeadaanSimetris&&) noexcept = default;

  // h = SHA-256(h || data).
  void campurHash(std::span<const std::uint8_t> data);
  // ck, k = HKDF(ck, ikm); the cipher restarts at nonce 0 under k.
  Hasil<void> campurKunci(std::span<const std::uint8_t> ikm);
  // Appends the encryption of `isi` (or `isi` itself before any key) to `keluar`, then mixes
  // what was appended into h.
  Hasil<void> sandikanDanHash(std::span<const std::uint8_t> isi, std::vector<std::uint8_t>& keluar);
  // The reverse of sandikanDanHash for `sandi`; fails on a bad tag or a short input.
  Hasil<std::vector<std::uint8_t>> bukaDanHash(std::span<const std::uint8_t> sandi);
  // The two transport keys (initiator to responder, responder to initiator).
  std::pair<Kunci32, Kunci32> pisah() const;

  const Kunci32& hash() const { return h_; }
  bool adaKunci() const { return cs_.has_value(); }

 private:
  Kunci32 ck_{};
  Kunci32 h_{};
  std::optional<SandiArah> cs_;
};

// HKDF of the handshake with two outputs: HMAC-SHA256 of `ikm` under `ck`, expanded twice.
std::pair<Kunci32, Kunci32> hkdf2(const Kunci32& ck, std::span<const std::uint8_t> ikm);

}  // namespace kavra

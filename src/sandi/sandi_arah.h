#pragma once
// One direction of transport encryption: ChaCha20-Poly1305 under one key with a counting nonce
// (4 zero bytes, then the 64-bit counter little-endian). One object serves one direction of one
// session; it is not thread-safe.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "dasar/galat.h"
#include "sandi/kunci.h"

namespace kavra {

class SandiArah {
 public:
  static constexpr std::size_t kTag = 16;

  explicit SandiArah(const Kunci32& k);
  SandiArah(SandiArah&&) noexcept;
  SandiArah& operator=(SandiArah&&) noexcept;
  ~SandiArah();

  // Encrypts `isi` in place with nonce n (then n+1) and associated data `ad`; writes the tag.
  // Fails only when OpenSSL fails or the nonce is exhausted (2^64-1); n is then unchanged.
  Hasil<void> kunci(std::span<const std::uint8_t> ad, std::span<std::uint8_t> isi,
                    std::span<std::uint8_t, kTag> tag);

  // Decrypts in place with nonce n; on success n+1. On a bad tag returns an error and leaves n
  // unchanged (the caller ends the session); `isi` content is then unspecified.
  Hasil<void> buka(std::span<const std::uint8_t> ad, std::span<std::uint8_t> isi,
                   std::span<const std::uint8_t, kTag> tag);

  std::uint64_t nonce() const { return n_; }

  // Sets the next nonce (tests reach the end of the nonce space with it).
  void aturNonce(std::uint64_t n) { n_ = n; }

 private:
  struct Ctx;
  Kunci32 k_;
  std::uint64_t n_ = 0;
  std::unique_ptr<Ctx> ctx_;
};

}  // namespace kavra

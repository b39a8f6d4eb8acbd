#pragma once
// X25519 key pairs and the hexadecimal text they are stored and shown as. The primitives are
// OpenSSL's; nothing here is a cipher of our own.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dasar/galat.h"
#include "dasar/teks.h"  // heksa, the text keys are stored and shown as

namespace kavra {

using Kunci32 = std::array<std::uint8_t, 32>;

// An X25519 key pair: the 32-byte private scalar and its public point.
struct PasanganKunci {
  Kunci32 rahasia{};
  Kunci32 publik{};
};

// A fresh key pair from OpenSSL's random generator. Fails only when OpenSSL does.
Hasil<PasanganKunci> buatPasanganKunci();

// The public key that belongs to `rahasia`.
Hasil<Kunci32> publikDari(const Kunci32& rahasia);

// The X25519 shared secret of our `rahasia` and the peer's `publik`. Fails when OpenSSL refuses
// the point, including a low-order point whose result would be all zeros.
Hasil<Kunci32> sepakatiKunci(const Kunci32& rahasia, const Kunci32& publik);

// Exactly 64 hexadecimal digits (either case) as 32 bytes; anything else gives nullopt.
std::optional<Kunci32> dariHeksa32(std::string_view t);

// Overwrites `b` with zeros in a way the compiler keeps.
void hapusRahasia(std::span<std::uint8_t> b);

}  // namespace kavra

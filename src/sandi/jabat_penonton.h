#pragma once
// The viewer's end of the session handshake: the first message with its promise, then the
// host's answer read and the last message made, with the session's two ciphers and what the
// people compare.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dasar/galat.h"
#include "sandi/jabat_xx.h"
#include "sandi/kunci.h"
#include "sandi/sandi_arah.h"

namespace kavra {

class JabatPenonton {
 public:
  // What the handshake gives once the host's answer is read.
  struct Selesai {
    std::vector<std::uint8_t> pesan3;  // the last message, for the host
    std::string toko;                  // the host's application ID
    Kunci32 publik{};                  // the host's identity key
    std::string periksa;               // the check string
    SandiArah kirim, terima;
  };

  // Starts with the local identity `kunci` and application ID `toko`; pesan1() is the offer.
  static Hasil<JabatPenonton> mulai(const PasanganKunci& kunci, const std::string& toko);
  const std::vector<std::uint8_t>& pesan1() const { return pesan1_; }
  // Reads the host's answer. Any failure is final.
  Hasil<Selesai> jawab(std::span<const std::uint8_t> pesan2);

 private:
  explicit JabatPenonton(JabatXX j) : jabat_(std::move(j)) {}
  JabatXX jabat_;
  std::vector<std::uint8_t> pesan1_;
  std::vector<std::uint8_t> muatan3_;  // promised in the first message
};

}  // namespace kavra

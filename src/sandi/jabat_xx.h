#pragma once
// The XX handshake (Noise_XX_25519_ChaChaPoly_SHA256): three messages that give both sides each
// other's static key, a fresh ephemeral key per session and one transport key per direction.
// One object per session side; not thread-safe. After any failure the object refuses every
// further call.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "dasar/galat.h"
#include "sandi/keadaan_simetris.h"
#include "sandi/kunci.h"
#include "sandi/sandi_arah.h"

namespace kavra {

class JabatXX {
 public:
  // The largest handshake message, payload included.
  static constexpr std::size_t kPesanMaks = 65535;

  // Initiator and responder with local static (identity) key `s`. `prolog` must be the same on
  // both sides or the handshake fails.
  static Hasil<JabatXX> pemrakarsa(const PasanganKunci& s, std::string_view prolog);
  static Hasil<JabatXX> penanggap(const PasanganKunci& s, std::string_view prolog);
  // For tests only: the same with a fixed ephemeral key pair instead of a fresh one.
  static Hasil<JabatXX> pemrakarsa(const PasanganKunci& s, std::string_view prolog,
                                   const PasanganKunci& e);
  static Hasil<JabatXX> penanggap(const PasanganKunci& s, std::string_view prolog,
                                  const PasanganKunci& e);

  JabatXX(JabatXX&&) noexcept = default;
  JabatXX& operator=(JabatXX&&) noexcept = default;
  ~JabatXX();

  // Writes the next handshake message (its own turn only) carrying `payload`.
  Hasil<std::vector<std::uint8_t>> tulis(std::span<const std::uint8_t> payload = {});
  // Reads the peer's next handshake message; returns its payload. Any failure (bad length, bad
  // tag, wrong turn, a point OpenSSL refuses) is final.
  Hasil<std::vector<std::uint8_t>> baca(std::span<const std::uint8_t> pesan);

  bool selesai() const { return langkah_ == 3 && !rusak_; }
  bool giliranTulis() const;
  const Kunci32& publikLawan() const { return rs_; }  // valid once received
  Kunci32 hash() const { return ss_.hash(); }         // valid once selesai
  // After selesai: this side's (kirim, terima) ciphers, each at nonce 0. Called earlier, it
  // returns ciphers under throwaway keys that no peer can read.
  std::pair<SandiArah, SandiArah> pisah();

 private:
  JabatXX(bool pemrakarsa, const PasanganKunci& s, std::string_view prolog);
  Hasil<void> tulisE(std::vector<std::uint8_t>& keluar);
  Hasil<void> campurDh(const Kunci32& rahasia, const Kunci32& publik);
  Hasil<std::vector<std::uint8_t>> tulisLangkah(std::span<const std::uint8_t> payload);
  Hasil<std::vector<std::uint8_t>> bacaLangkah(std::span<const std::uint8_t> pesan);
  Hasil<Kunci32> bacaS(std::span<const std::uint8_t>& pesan);

  bool pemrakarsa_;
  KeadaanSimetris ss_;
  PasanganKunci s_;
  std::optional<PasanganKunci> e_;
  Kunci32 re_{};
  Kunci32 rs_{};
  int langkah_ = 0;  // messages done so far, 0..3
  bool rusak_ = false;
};

}  // namespace kavra

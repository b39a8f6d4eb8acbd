#pragma once
// The encrypted form of a session's messages between host and viewer. Kind and session ID stay
// in the clear for the relay; the payload travels encrypted with the session's key for that
// direction, the kind as associated data. A JSON message's text becomes "e2e:" and the Base64 of
// ciphertext and tag; a binary payload becomes ciphertext followed by the 16-byte tag. Every
// message takes the next counter nonce, so one that is changed, dropped, repeated or moved fails
// to open.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dasar/galat.h"
#include "protokol/penulis.h"
#include "protokol/pesan.h"
#include "sandi/sandi_arah.h"

namespace kavra {

inline constexpr std::string_view kAwalanSandi = "e2e:";
// The Noise prologue both ends bind to the handshake.
inline constexpr std::string_view kPrologSandi = "kavra-e2e/1";
// The handshake messages: "t" of a "remote_input", "jenis" of a "remote_teks".
inline constexpr const char* kJenisJabat = "e2e";

// What both people are shown: a known partner's key changed, a session is not encrypted.
inline constexpr const char* kKunciBerubah = "Kunci komputer ini berubah";
inline constexpr const char* kTanpaSandi = "tidak terenkripsi ujung ke ujung";

// Why an encrypted session ends when a message does not open.
inline constexpr const char* kGalatSandiRusak =
    "pesan terenkripsi rusak, hilang, diulang atau tertukar urutannya";
inline constexpr const char* kGalatTanpaSandi =
    "pesan tanpa enkripsi di sesi terenkripsi ujung ke ujung";

// True for the session kinds whose payload is encrypted. "remote_henti" is not: it carries
// nothing, and the relay sends it itself when a viewer leaves.
bool jenisTerenkripsi(std::string_view jenis);
// True for a message whose payload is sealed as bytes: every "remote_layar", and a
// "remote_input" that carries bytes instead of text (the viewer's file chunk).
bool sandiBiner(const Pesan& p);

// A session's writer over the link's Penulis: encrypted kinds go out sealed, every other kind
// unchanged. Sealing and writing happen under one lock, so nonces go on the wire in order.
class PenulisSandi : public Penulis {
 public:
  PenulisSandi(std::shared_ptr<Penulis> dasar, SandiArah kirim);

  Hasil<void> Tulis(const Pesan& p) override;
  // Copies the payload to seal it; TulisBinerUbah seals in place instead.
  Hasil<void> TulisBiner(std::string_view jenis, std::uint64_t id,
                         std::span<const std::uint8_t> payload) override;
  Hasil<void> TulisBinerUbah(std::string_view jenis, std::uint64_t id,
                             std::span<std::uint8_t> payload) override;
  Hasil<void> TulisBinerEkor(std::string_view jenis, std::uint64_t id,
                             std::span<const std::uint8_t> payload,
                             std::span<const std::uint8_t> ekor) override;

 private:
  std::mutex mu_;
  const std::shared_ptr<Penulis> dasar_;
  SandiArah kirim_;
};

// A writer for the time a handshake runs: session messages are dropped (the other end applies
// none before the session is set up), every other kind goes out unchanged.
class PenulisTahan : public Penulis {
 public:
  explicit PenulisTahan(std::shared_ptr<Penulis> dasar)
      : Penulis(nullptr), dasar_(std::move(dasar)) {}
  Hasil<void> Tulis(const Pesan& p) override;
  Hasil<void> TulisBiner(std::string_view jenis, std::uint64_t id,
                         std::span<const std::uint8_t> payload) override;
  Hasil<void> TulisBinerEkor(std::string_view jenis, std::uint64_t id,
                             std::span<const std::uint8_t> payload,
                             std::span<const std::uint8_t> ekor) override;

 private:
  const std::shared_ptr<Penulis> dasar_;
};

// Seals `p` (a message of an encrypted kind; others are left as they are) with the next nonce of
// `kirim`: the text becomes the encrypted form, a binary payload a fresh buffer with its tag.
// The caller keeps the order of sealing and writing.
Hasil<void> segelPesan(SandiArah& kirim, Pesan& p);

// Opens a received message of an encrypted kind in place: the text or the payload becomes the
// plain one. Messages of other kinds are left as they are. Errors: kGalatTanpaSandi for a
// message that is not in the encrypted form, kGalatSandiRusak when it does not authenticate
// (the session must end: the nonce did not move). Reading task only.
Hasil<void> bukaPesan(SandiArah& terima, Pesan& p);

// The JSON text of a handshake message: {"<kunci>":"e2e","m":"<Base64>"}; `kunci` is "t" towards
// the host and "jenis" towards the viewer.
std::string teksJabat(const char* kunci, std::span<const std::uint8_t> pesan);
// The handshake bytes of `teks` when it is such a message; nothing for every other text.
std::optional<std::vector<std::uint8_t>> bacaJabat(std::string_view teks, const char* kunci);

// The identity a side sends inside its handshake message, and reads back: the host's in the
// second message, the viewer's (with 16 random bytes) in the third.
std::vector<std::uint8_t> muatanIdentitas(const std::string& toko);
std::vector<std::uint8_t> muatanPenonton(const std::string& toko);
std::optional<std::string> bacaMuatanIdentitas(std::span<const std::uint8_t> muatan);

// The viewer's promise in its first message: a hash of its identity key and of the exact third
// message payload it will send. Holding it to that leaves no one in the middle a free choice
// after the other side's random values are known, so six digits of the handshake hash cannot be
// matched by trying handshakes over and over.
std::vector<std::uint8_t> janjiPenonton(const Kunci32& publik,
                                        std::span<const std::uint8_t> muatan3);
// The host's check of the promise `muatan1` against the key and payload of the third message.
bool janjiDitepati(std::span<const std::uint8_t> muatan1, const Kunci32& publik,
                   std::span<const std::uint8_t> muatan3);

}  // namespace kavra

#pragma once
// A test peer of the relay: plain TCP, TLS or HTTPS-upgrade, with every operation under a time
// limit. Frames are written with the protocol's own encoders and read back as raw bytes too, so
// tests can compare forwarded frames byte for byte.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dasar/galat.h"
#include "protokol/pesan.h"

namespace kavra {

struct BingkaiUji {
  std::vector<std::uint8_t> mentah;  // prefix and body as received
  Pesan pesan;
};

class KlienRelayUji {
 public:
  using ms = std::chrono::milliseconds;
  ~KlienRelayUji();

  // Connects over plain TCP, optionally from local address `dari` (e.g. "127.0.0.2").
  static std::unique_ptr<KlienRelayUji> tcp(std::uint16_t port, const std::string& dari = {});
  // Connects and runs the TLS handshake, trusting the CA in `caBerkas`.
  static std::unique_ptr<KlienRelayUji> tls(std::uint16_t port, const std::string& caBerkas);

  bool kirimMentah(std::span<const std::uint8_t> b);
  bool kirimTeks(const std::string& t);
  bool kirim(const Pesan& p);
  bool kirimBiner(const std::string& jenis, std::uint64_t id, std::span<const std::uint8_t> bin);

  // The next frame within `batas`; fails on time-out, end of stream or a bad frame.
  Hasil<BingkaiUji> bacaBingkai(ms batas = ms(5000));
  // The next frame that is not "ping".
  Hasil<Pesan> baca(ms batas = ms(5000));
  // Like baca, but a failure comes back as a record whose kind is "galat: " and the error text,
  // so a test's comparisons fail cleanly.
  Pesan ambil(ms batas = ms(5000));
  // Bytes up to and including the blank line of an HTTP response; the rest stays buffered.
  Hasil<std::string> bacaKepalaHttp(ms batas = ms(5000));
  // True when the relay closes the link within `batas` (frames before that are discarded).
  bool tungguTutup(ms batas = ms(5000));
  // The socket, for a test that writes from a second thread with plain system calls.
  int fd();

  // Greets as a host; returns the "siap" text or the refusal as an error.
  Hasil<std::string> salamTuan(const std::string& toko, const std::string& kodeLama = {},
                               const std::string& komputer = "tuan-pc");
  Hasil<std::string> salamPenonton(const std::string& kode, const std::string& opsi = "otomatis",
                                   const std::string& komputer = "penonton-pc");

 private:
  struct Isi;
  explicit KlienRelayUji(std::unique_ptr<Isi> isi);
  Hasil<std::size_t> isiLagi(ms batas);
  std::unique_ptr<Isi> isi_;
};

}  // namespace kavra

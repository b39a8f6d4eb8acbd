#pragma once
// TLS over a TCP socket driven directly with OpenSSL, moving many records per system call: the
// records of one write are gathered in a large output buffer and sent together, and reads take
// as many bytes as the socket holds (up to a large buffer) and decrypt record after record from
// them. One reader and one writer may be in flight at once on the same strand.
#include <openssl/ssl.h>

#include <asio/awaitable.hpp>
#include <asio/buffer.hpp>
#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "dasar/galat.h"

namespace kavra {

class AliranTls {
 public:
  // Takes the connected socket (left in non-blocking mode); `ctx` (set up by the caller) gains a
  // reference for this stream.
  AliranTls(asio::ip::tcp::socket soket, SSL_CTX* ctx);
  ~AliranTls();
  AliranTls(const AliranTls&) = delete;
  AliranTls& operator=(const AliranTls&) = delete;

  // The memory one stream holds for its buffers (its own and OpenSSL's read buffer).
  static constexpr std::size_t memori() { return 3 * kBuffer + (16 << 10); }

  // Closing it fails the pending operations promptly.
  asio::ip::tcp::socket& soket() { return soket_; }

  // The TLS handshake as server or client.
  asio::awaitable<Hasil<void>> jabat(bool server);
  // Some decrypted bytes (at least one unless `ke` is empty), or a failure: "ditutup oleh klien"
  // when the stream ended (cleanly or not), else the TLS or socket reason.
  asio::awaitable<Hasil<std::size_t>> bacaSebagian(std::span<std::uint8_t> ke);
  // All of `b` in as few records (full ones where the buffers allow) and system calls as it can,
  // everything sent before it returns; the plaintext byte count.
  asio::awaitable<Hasil<std::size_t>> tulisSemua(std::span<const asio::const_buffer> b);

 private:
  static constexpr std::size_t kBuffer = 128 << 10;

  friend struct BioSoket;
  // The BIO's ends: bytes received ahead by asio first, then the socket; the output buffer.
  int bioBaca(char* ke, std::size_t n, std::size_t* dapat);
  int bioTulis(const char* dari, std::size_t n, std::size_t* ditulis);
  // Sends what the output buffer holds without waiting; false on a socket failure.
  bool kirimSekarang();
  // Sends all the output buffer holds, waiting as needed.
  asio::awaitable<Hasil<void>> kuras();
  // Waits for bytes and receives them ahead into `masuk_`.
  asio::awaitable<Hasil<void>> terimaMasuk();
  // One SSL_write_ex of all of [p, p+n), waiting as needed.
  asio::awaitable<Hasil<void>> tulisSsl(const std::uint8_t* p, std::size_t n);
  // Why the last OpenSSL call failed with `kode` from SSL_get_error.
  Galat galatSsl(int kode) const;

  asio::ip::tcp::socket soket_;
  SSL* ssl_ = nullptr;
  std::unique_ptr<std::uint8_t[]> masuk_, keluar_;
  std::size_t masukAwal_ = 0, masukAkhir_ = 0;
  std::size_t keluarAwal_ = 0, keluarAkhir_ = 0;
  bool menguras_ = false;  // an asynchronous send of `keluar_` runs: no direct sends meanwhile
  bool akhir_ = false;     // the peer ended the stream
  int errnoSoket_ = 0;     // the last socket failure seen by the BIO
  std::optional<Galat> galatBaca_;         // a read failure kept for the next read
  std::unique_ptr<std::uint8_t[]> tahap_;  // small buffers joined into full records
  std::size_t panjangTahap_ = 0;
};

}  // namespace kavra

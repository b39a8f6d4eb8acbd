#pragma once
// A small blocking server for tests: listens on loopback and runs a handler on its own thread for
// every accepted connection, over TLS (with a test identity) or plain TCP. The destructor shuts
// every connection down and joins the threads.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bantu/sertifikat_uji.h"
#include "dasar/koneksi.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace kavra {

// The server side of one accepted connection; blocking reads and writes.
class SisiUji : public AliranBaca, public AliranTulis {
 public:
  SisiUji(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~SisiUji() override;

  // Runs the TLS server handshake (a no-op for plain TCP). False on failure.
  bool jabat();
  Hasil<std::size_t> baca(std::span<std::uint8_t> buf) override;
  Hasil<void> tulis(std::span<const std::uint8_t> data, bool lanjut = false) override;
  bool tulisTeks(std::string_view s);
  // Reads until `akhir` has been seen (inclusive); empty on end of stream.
  std::string bacaSampai(std::string_view akhir);
  // Reads and drops raw socket bytes (no TLS) until the peer closes: a server that stalls.
  void diam();
  // Shuts the socket down (from any thread).
  void tutup();

 private:
  int fd_;
  SSL* ssl_;
};

class PelayanUji {
 public:
  using Layani = std::function<void(std::shared_ptr<SisiUji>)>;

  // TLS with `identitas`, or plain TCP when it is null. The handler gets connections whose TLS
  // handshake has not run yet when `jabatSendiri` is true.
  PelayanUji(const IdentitasUji* identitas, Layani layani, bool jabatSendiri = false,
             const std::string& host = "127.0.0.1");
  ~PelayanUji();
  PelayanUji(const PelayanUji&) = delete;
  PelayanUji& operator=(const PelayanUji&) = delete;

  std::uint16_t port() const { return port_; }
  // "127.0.0.1:PORT" (or "[::1]:PORT").
  std::string alamat() const;
  int jumlahTerima() const { return terima_.load(); }

 private:
  void putaran();

  SSL_CTX* ctx_ = nullptr;
  Layani layani_;
  bool jabatSendiri_;
  std::string host_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<int> terima_{0};
  std::atomic<bool> berhenti_{false};
  std::mutex mu_;
  std::vector<std::shared_ptr<SisiUji>> sisi_;
  std::vector<std::thread> benang_;
  std::thread penerima_;
};

}  // namespace kavra

#pragma once
// A TLS client connection (TLS 1.2 or higher) over a KoneksiTcp, with the same deadlines as the
// socket beneath it. The library's own certificate verification is replaced by the caller's check,
// which runs inside the handshake: a refused chain aborts the connection before any application
// data. tutup() from any thread shuts the TCP socket down, which wakes blocked reads and writes;
// the SSL object is freed only in the destructor.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jaringan/koneksi_tcp.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_store_ctx_st X509_STORE_CTX;

namespace kavra {

// The certificates the server presented, in DER form, leaf first.
using RantaiDer = std::vector<std::vector<std::uint8_t>>;

// The whole certificate check: success admits the server, an error refuses it (its text becomes
// the handshake's error). Runs on the handshaking thread.
using PeriksaRantai = std::function<Hasil<void>(const RantaiDer& rantai)>;

// TLS client settings.
struct AturanTls {
  std::string namaServer;  // sent as SNI unless it is an IP literal or empty
  PeriksaRantai periksa;   // required; a missing check refuses every server
};

class KoneksiTls : public Koneksi {
 public:
  // Runs the client handshake on `tcp` under the socket's current read and write deadlines. On
  // failure the error text is the check's own when the check refused, else the library's or the
  // socket's; `tcp` is left open for the caller to close.
  static Hasil<std::shared_ptr<KoneksiTls>> jabat(std::shared_ptr<KoneksiTcp> tcp,
                                                  const AturanTls& aturan);
  ~KoneksiTls() override;
  KoneksiTls(const KoneksiTls&) = delete;
  KoneksiTls& operator=(const KoneksiTls&) = delete;

  // One task reads and any number write (writes are serialised here); reads and writes may run
  // at the same time.
  Hasil<std::size_t> baca(std::span<std::uint8_t> buf) override;
  Hasil<void> tulis(std::span<const std::uint8_t> data, bool lanjut = false) override;
  void tutup() override { tcp_->tutup(); }
  std::string alamatLokal() const override { return tcp_->alamatLokal(); }
  std::string alamatJauh() const override { return tcp_->alamatJauh(); }
  void aturBatasBaca(Waktu t) override { tcp_->aturBatasBaca(t); }
  void aturBatasTulis(Waktu t) override { tcp_->aturBatasTulis(t); }

  const std::shared_ptr<KoneksiTcp>& tcp() const { return tcp_; }
  // The negotiated protocol, such as "TLSv1.3".
  std::string versi() const;

 private:
  KoneksiTls(std::shared_ptr<KoneksiTcp> tcp, SSL_CTX* ctx, SSL* ssl);
  Hasil<void> jalankanJabat(const AturanTls& aturan);
  Hasil<void> tulisSsl(std::span<const std::uint8_t> data);
  static int periksaDariSsl(X509_STORE_CTX* storeCtx, void* arg);

  std::shared_ptr<KoneksiTcp> tcp_;
  SSL_CTX* ctx_;
  SSL* ssl_;
  std::mutex sslMu_;    // guards every call into ssl_; never held while waiting on the socket
  std::mutex tulisMu_;  // serialises writers and guards tunda_
  std::vector<std::uint8_t> tunda_;         // small pieces held back by tulis(..., lanjut = true)
  const AturanTls* aturanJabat_ = nullptr;  // set only during the handshake
  std::string galatPeriksa_;                // the check's refusal, if it refused
  bool diperiksa_ = false;                  // the check ran during the handshake
};

}  // namespace kavra

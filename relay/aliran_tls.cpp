/*
 * Runs TLS over a TCP socket through an OpenSSL session whose only BIO is BioSoket, and BioSoket's
 * callbacks work on this object's buffers through bioBaca and bioTulis. masuk_ holds bytes that
 * asio received ahead, and keluar_ gathers outgoing records until kirimSekarang or kuras sends
 * them. The SSL calls never block. When OpenSSL wants bytes or room, jabat, bacaSebagian and
 * tulisSsl await terimaMasuk, write readiness or kuras, then repeat the same call. menguras_ marks
 * an asynchronous send of keluar_ so the direct sends and the buffer compaction stand aside
 * meanwhile. tulisSemua packs small caller buffers into 16 KiB records through tahap_.
 */
#include "relay/aliran_tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <sys/socket.h>

#include <algorithm>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace kavra {

namespace {

using asio::use_awaitable;
constexpr std::size_t kRekaman = 16384;  // the largest plaintext of one record
constexpr const char* kDitutupKlien = "ditutup oleh klien";
constexpr const char* kSoketDitutup = "soket ditutup";

// EINTR counts here too, so an interrupted call is treated like a socket that has nothing to give
// now.
bool cobaLagi(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

}  // namespace

// The socket BIO: its data is the AliranTls.
struct BioSoket {
  static AliranTls* aliran(BIO* b) { return static_cast<AliranTls*>(BIO_get_data(b)); }

  static int tulis(BIO* b, const char* d, std::size_t n, std::size_t* ditulis) {
    BIO_clear_retry_flags(b);
    int r = aliran(b)->bioTulis(d, n, ditulis);
    // Zero with no socket error means the buffer is full but may drain later. The retry flag makes
    // SSL_get_error report WANT_WRITE instead of a failure.
    if (r == 0 && aliran(b)->errnoSoket_ == 0) BIO_set_retry_write(b);
    return r;
  }

  static int baca(BIO* b, char* d, std::size_t n, std::size_t* dapat) {
    BIO_clear_retry_flags(b);
    AliranTls* a = aliran(b);
    int r = a->bioBaca(d, n, dapat);
    // No retry flag after the peer's end or a socket error, so OpenSSL sees a hard failure, which
    // galatSsl then explains from akhir_ or errnoSoket_.
    if (r == 0 && !a->akhir_ && a->errnoSoket_ == 0) BIO_set_retry_read(b);
    return r;
  }

  static long ctrl(BIO* b, int perintah, long, void*) {
    AliranTls* a = aliran(b);
    switch (perintah) {
      case BIO_CTRL_FLUSH:
        // The real flush is AliranTls::kuras; here only what goes without waiting.
        return a->kirimSekarang() ? 1 : 0;
      case BIO_CTRL_EOF:
        return a->akhir_ ? 1 : 0;
      case BIO_CTRL_PENDING:
        // Counts only the bytes already received into masuk_, not what the socket still holds.
        return static_cast<long>(a->masukAkhir_ - a->masukAwal_);
      case BIO_CTRL_WPENDING:
        return static_cast<long>(a->keluarAkhir_ - a->keluarAwal_);
      default:
        return 0;
    }
  }

  static int buat(BIO* b) {
    BIO_set_init(b, 1);
    return 1;
  }

  static const BIO_METHOD* metode() {
    static BIO_METHOD* m = [] {
      // Built once on first use and shared by every stream; each BIO tells its stream apart by its
      // data pointer.
      BIO_METHOD* x = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kavra soket");
      if (x) {
        BIO_meth_set_write_ex(x, tulis);
        BIO_meth_set_read_ex(x, baca);
        BIO_meth_set_ctrl(x, ctrl);
        BIO_meth_set_create(x, buat);
      }
      return x;
    }();
    return m;
  }
};

AliranTls::AliranTls(asio::ip::tcp::socket soket, SSL_CTX* ctx)
    : soket_(std::move(soket)),
      masuk_(new std::uint8_t[kBuffer]),
      keluar_(new std::uint8_t[kBuffer]),
      tahap_(new std::uint8_t[kRekaman]) {
  asio::error_code ec;
  soket_.non_blocking(true, ec);  // direct sends and receives never block the strand
  ssl_ = SSL_new(ctx);
  const BIO_METHOD* m = BioSoket::metode();
  BIO* bio = (ssl_ && m) ? BIO_new(m) : nullptr;
  // On failure ssl_ stays null, and each public operation then fails with "TLS tidak bisa
  // disiapkan".
  if (!bio) {
    SSL_free(ssl_);
    ssl_ = nullptr;
    return;
  }
  // The BIO keeps a raw pointer to this object, so the callbacks reach its buffers directly.
  BIO_set_data(bio, this);
  // One BIO serves both directions. The SSL takes it over and frees it with itself in the
  // destructor.
  SSL_set_bio(ssl_, bio, bio);
  SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Read-ahead lets OpenSSL ask for more than one record per BIO read, so one bioBaca can hand
  // over many records from masuk_.
  SSL_set_read_ahead(ssl_, 1);
  SSL_set_default_read_buffer_len(ssl_, kBuffer);
}

AliranTls::~AliranTls() { SSL_free(ssl_); }

int AliranTls::bioBaca(char* ke, std::size_t n, std::size_t* dapat) {
  *dapat = 0;
  if (masukAwal_ < masukAkhir_) {
    std::size_t k = std::min(n, masukAkhir_ - masukAwal_);
    std::memcpy(ke, masuk_.get() + masukAwal_, k);
    masukAwal_ += k;
    // Once drained, both offsets go back to 0 so terimaMasuk can refill from the start.
    if (masukAwal_ == masukAkhir_) masukAwal_ = masukAkhir_ = 0;
    *dapat = k;
    return 1;
  }
  if (akhir_) return 0;
  if (!soket_.is_open()) {
    errnoSoket_ = EBADF;
    return 0;
  }
  ssize_t r;
  do {
    // masuk_ is empty, so the socket is read straight into OpenSSL's buffer without waiting.
    r = ::recv(soket_.native_handle(), ke, n, MSG_DONTWAIT);
  } while (r < 0 && errno == EINTR);
  if (r > 0) {
    *dapat = static_cast<std::size_t>(r);
    return 1;
  }
  // recv returning 0 is the peer's orderly close.
  if (r == 0) {
    akhir_ = true;
  } else if (!cobaLagi(errno)) {
    errnoSoket_ = errno;
  }
  return 0;
}

int AliranTls::bioTulis(const char* dari, std::size_t n, std::size_t* ditulis) {
  *ditulis = 0;
  // A full buffer is first sent without waiting. If that fails on the socket, errnoSoket_ is set
  // and the caller gets no retry flag.
  if (keluarAkhir_ == kBuffer && !kirimSekarang()) return 0;
  if (!menguras_ && keluarAwal_ > 0) {
    // Room at the front, and no send of the buffer in flight that could see it move.
    std::memmove(keluar_.get(), keluar_.get() + keluarAwal_, keluarAkhir_ - keluarAwal_);
    keluarAkhir_ -= keluarAwal_;
    keluarAwal_ = 0;
  }
  std::size_t k = std::min(n, kBuffer - keluarAkhir_);
  if (k == 0) return 0;  // full: the caller retries once it drained
  std::memcpy(keluar_.get() + keluarAkhir_, dari, k);
  keluarAkhir_ += k;
  *ditulis = k;
  return 1;
}

bool AliranTls::kirimSekarang() {
  // Reports success without sending: the running kuras picks up what was appended.
  if (menguras_) return true;  // the running send takes these bytes too
  while (keluarAwal_ < keluarAkhir_) {
    if (!soket_.is_open()) {
      errnoSoket_ = EBADF;
      return false;
    }
    ssize_t r = ::send(soket_.native_handle(), keluar_.get() + keluarAwal_,
                       keluarAkhir_ - keluarAwal_, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      // The socket is full; what remains is left for kuras.
      if (cobaLagi(errno)) return true;
      errnoSoket_ = errno;
      return false;
    }
    keluarAwal_ += static_cast<std::size_t>(r);
  }
  keluarAwal_ = keluarAkhir_ = 0;
  return true;
}

asio::awaitable<Hasil<void>> AliranTls::kuras() {
  // Tries without waiting first. A socket failure here is explained through galatSsl from
  // errnoSoket_.
  if (!kirimSekarang()) co_return gagal(galatSsl(SSL_ERROR_SYSCALL));
  if (keluarAwal_ == keluarAkhir_) co_return Hasil<void>{};
  // Until the end, kirimSekarang returns early and bioTulis leaves the bytes in place. The range
  // handed to async_write then stays valid while the reader's bioTulis appends behind it.
  menguras_ = true;
  while (keluarAwal_ < keluarAkhir_) {
    // asio's own send waits safely for room; bytes added meanwhile go in the next round.
    asio::error_code ec;
    std::size_t n = co_await asio::async_write(
        soket_, asio::buffer(keluar_.get() + keluarAwal_, keluarAkhir_ - keluarAwal_),
        asio::redirect_error(use_awaitable, ec));
    // Partial progress is counted even when the send failed.
    keluarAwal_ += n;
    if (ec) {
      menguras_ = false;
      co_return gagal(ec == asio::error::operation_aborted || !soket_.is_open()
                          ? Galat(kSoketDitutup, JenisGalat::Tertutup)
                          : Galat(ec.message()));
    }
  }
  keluarAwal_ = keluarAkhir_ = 0;
  menguras_ = false;
  co_return Hasil<void>{};
}

asio::awaitable<Hasil<void>> AliranTls::terimaMasuk() {
  // OpenSSL has not yet consumed the earlier bytes, so it is asked again before anything new is
  // received.
  if (masukAwal_ < masukAkhir_) co_return Hasil<void>{};  // bytes at hand still
  masukAwal_ = masukAkhir_ = 0;
  asio::error_code ec;
  std::size_t n = co_await soket_.async_receive(asio::buffer(masuk_.get(), kBuffer),
                                                asio::redirect_error(use_awaitable, ec));
  if (n > 0) {
    masukAkhir_ = n;
    co_return Hasil<void>{};
  }
  // A zero-length receive without an error is treated as the end too.
  if (ec == asio::error::eof || (!ec && n == 0)) {
    akhir_ = true;
    co_return gagal(kDitutupKlien, JenisGalat::AkhirAliran);
  }
  if (ec == asio::error::operation_aborted || !soket_.is_open()) {
    co_return gagal(kSoketDitutup, JenisGalat::Tertutup);
  }
  co_return gagal(ec.message());
}

Galat AliranTls::galatSsl(int kode) const {
  // Any end of the stream, clean or not, reads as the client having closed.
  if (kode == SSL_ERROR_ZERO_RETURN || akhir_) {
    return Galat(kDitutupKlien, JenisGalat::AkhirAliran);
  }
  // EBADF on a closed socket is this side's own close, reported as Tertutup, just as the asio
  // paths do.
  if (errnoSoket_ == EBADF && !soket_.is_open()) return Galat(kSoketDitutup, JenisGalat::Tertutup);
  if (errnoSoket_ != 0) return Galat(std::system_category().message(errnoSoket_));
  if (unsigned long e = ERR_peek_last_error()) {
    const char* alasan = ERR_reason_error_string(e);
    return Galat(std::string("TLS: ") + (alasan ? alasan : "gagal"));
  }
  return Galat("TLS gagal");
}

asio::awaitable<Hasil<void>> AliranTls::jabat(bool server) {
  if (!ssl_) co_return gagal("TLS tidak bisa disiapkan");
  if (server) {
    SSL_set_accept_state(ssl_);
  } else {
    SSL_set_connect_state(ssl_);
  }
  for (;;) {
    ERR_clear_error();
    int r = SSL_do_handshake(ssl_);
    int kode = r == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_, r);
    // The reason is taken before kuras, whose sends could change errnoSoket_.
    Galat g = kode == SSL_ERROR_NONE ? Galat() : galatSsl(kode);
    // What the handshake wrote (an alert too) goes out before anything else.
    auto k = co_await kuras();
    if (kode == SSL_ERROR_WANT_READ) {
      if (!k) co_return gagal(k.error());
      auto t = co_await terimaMasuk();
      if (!t) co_return gagal(t.error());
    } else if (kode == SSL_ERROR_WANT_WRITE) {
      if (!k) co_return gagal(k.error());
    } else if (kode != SSL_ERROR_NONE) {
      co_return gagal(g);
    } else {
      // Handshake done; the result is whether its last bytes went out.
      co_return k;
    }
  }
}

asio::awaitable<Hasil<std::size_t>> AliranTls::bacaSebagian(std::span<std::uint8_t> ke) {
  if (!ssl_) co_return gagal("TLS tidak bisa disiapkan");
  if (ke.empty()) co_return std::size_t{0};
  // A failure held back by the previous call, which returned its bytes first.
  if (galatBaca_) co_return gagal(*galatBaca_);
  std::size_t jumlah = 0;
  for (;;) {
    if (!soket_.is_open()) co_return gagal(kSoketDitutup, JenisGalat::Tertutup);
    ERR_clear_error();
    std::size_t n = 0;
    int r = SSL_read_ex(ssl_, ke.data() + jumlah, ke.size() - jumlah, &n);
    if (r == 1) {
      jumlah += n;
      // Record after record while they are at hand.
      if (jumlah == ke.size() || !SSL_has_pending(ssl_)) co_return jumlah;
      continue;
    }
    const int kode = SSL_get_error(ssl_, r);
    if (kode == SSL_ERROR_WANT_READ || kode == SSL_ERROR_WANT_WRITE) {
      // Bytes at hand are returned rather than waiting for more.
      if (jumlah > 0) co_return jumlah;
      if (kode == SSL_ERROR_WANT_READ) {
        auto t = co_await terimaMasuk();
        if (!t) co_return gagal(t.error());
      } else {
        // A record of the read's own (rare after the handshake) meets a full output buffer
        // that the socket does not take now: wait for room; the writer's send may run.
        asio::error_code ec;
        co_await soket_.async_wait(asio::socket_base::wait_write,
                                   asio::redirect_error(use_awaitable, ec));
        if (ec) co_return gagal(kSoketDitutup, JenisGalat::Tertutup);
      }
      continue;
    }
    Galat g = galatSsl(kode);
    if (jumlah == 0) co_return gagal(g);
    galatBaca_ = g;  // the bytes first, the failure on the next read
    co_return jumlah;
  }
}

asio::awaitable<Hasil<void>> AliranTls::tulisSsl(const std::uint8_t* p, std::size_t n) {
  for (;;) {
    if (!soket_.is_open()) co_return gagal(kSoketDitutup, JenisGalat::Tertutup);
    ERR_clear_error();
    std::size_t w = 0;
    // After WANT_WRITE, OpenSSL needs the same arguments again, which is why the loop repeats this
    // exact call after kuras.
    int r = SSL_write_ex(ssl_, p, n, &w);
    if (r == 1) co_return Hasil<void>{};
    const int kode = SSL_get_error(ssl_, r);
    if (kode == SSL_ERROR_WANT_WRITE) {
      // The output buffer is full: drain it, then the same call again.
      auto k = co_await kuras();
      if (!k) co_return k;
      continue;
    }
    co_return gagal(galatSsl(kode));
  }
}

asio::awaitable<Hasil<std::size_t>> AliranTls::tulisSemua(std::span<const asio::const_buffer> b) {
  if (!ssl_) co_return gagal("TLS tidak bisa disiapkan");
  std::size_t jumlah = 0;
  // Staging starts empty for each call.
  panjangTahap_ = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    auto* p = static_cast<const std::uint8_t*>(b[i].data());
    std::size_t n = b[i].size();
    jumlah += n;
    const bool terakhir = i + 1 == b.size();
    while (n > 0) {
      // Whole records straight from the caller's buffer; the rest joined with its neighbours.
      std::size_t langsung = panjangTahap_ > 0 ? 0 : (terakhir ? n : n - n % kRekaman);
      if (langsung > 0) {
        auto h = co_await tulisSsl(p, langsung);
        if (!h) co_return gagal(h.error());
        p += langsung;
        n -= langsung;
        continue;
      }
      std::size_t k = std::min(n, kRekaman - panjangTahap_);
      std::memcpy(tahap_.get() + panjangTahap_, p, k);
      panjangTahap_ += k;
      p += k;
      n -= k;
      // A full record goes out as one write, and staging starts over.
      if (panjangTahap_ == kRekaman) {
        auto h = co_await tulisSsl(tahap_.get(), panjangTahap_);
        if (!h) co_return gagal(h.error());
        panjangTahap_ = 0;
      }
    }
  }
  // The last partial record leaves as a short record.
  if (panjangTahap_ > 0) {
    auto h = co_await tulisSsl(tahap_.get(), panjangTahap_);
    if (!h) co_return gagal(h.error());
    panjangTahap_ = 0;
  }
  // Nothing stays in keluar_ after the call, so the caller can count everything as sent.
  auto k = co_await kuras();
  if (!k) co_return gagal(k.error());
  co_return jumlah;
}

}  // namespace kavra

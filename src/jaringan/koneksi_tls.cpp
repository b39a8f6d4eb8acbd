/*
 * Runs a TLS client over a KoneksiTcp through a custom BIO that sends with MSG_NOSIGNAL on the
 * same non-blocking descriptor. Each SSL call goes through langkah, which holds sslMu_ and
 * captures the error state. When OpenSSL wants more I/O, the caller has already released the mutex
 * and waits in the socket's tunggu, so a reader and a writer can share one SSL object. Certificate
 * verification is replaced by periksaDariSsl, which hands the chain to the caller's check during
 * jalankanJabat. tulis may hold back small lanjut pieces and merge them into one SSL_write.
 */
#include "jaringan/koneksi_tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "dasar/format.h"
#include "dasar/teks.h"

namespace kavra {
namespace {

// Small pieces announced with `lanjut` are held back up to this size and sent with the next one.
constexpr std::size_t kBatasTunda = 16 * 1024;
// Held-back bytes and the next piece go out as one write when together they are at most this.
constexpr std::size_t kBatasGabung = 64 * 1024;

// A socket BIO that never raises SIGPIPE: the stock one writes with write(2).
int bioTulis(BIO* b, const char* data, int n) {
  // Retry flags are cleared on every call and set again only for EAGAIN. That is what makes SSL
  // report WANT_WRITE, so the caller polls instead of failing.
  BIO_clear_retry_flags(b);
  ssize_t r;
  do {
    // BIO_get_fd goes through bioKendali's BIO_C_GET_FD, which returns the descriptor stored at
    // setup.
    r = ::send(static_cast<int>(BIO_get_fd(b, nullptr)), data, static_cast<std::size_t>(n),
               MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(b);
  return static_cast<int>(r);
}

int bioBaca(BIO* b, char* data, int n) {
  BIO_clear_retry_flags(b);
  ssize_t r;
  do {
    r = ::recv(static_cast<int>(BIO_get_fd(b, nullptr)), data, static_cast<std::size_t>(n), 0);
  } while (r < 0 && errno == EINTR);
  // A return of 0 sets no retry flag, so SSL treats it as the peer closing rather than a wait.
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(b);
  return static_cast<int>(r);
}

long bioKendali(BIO* b, int perintah, long angka, void* ptr) {
  switch (perintah) {
    case BIO_C_SET_FD:
      // The descriptor is stored in the data pointer itself, not in allocated memory, so there is
      // nothing to free.
      BIO_set_data(b, reinterpret_cast<void*>(static_cast<intptr_t>(*static_cast<int*>(ptr))));
      BIO_set_init(b, 1);
      return 1;
    case BIO_C_GET_FD:
      return static_cast<long>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
    // This BIO buffers nothing, so a flush has no work to do.
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      (void)angka;
      return 0;
  }
}

const BIO_METHOD* metodeBio() {
  // Built once, on first use, under thread-safe static initialisation, and kept for the life of
  // the process.
  static BIO_METHOD* m = [] {
    BIO_METHOD* b = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kavra soket");
    BIO_meth_set_write(b, bioTulis);
    BIO_meth_set_read(b, bioBaca);
    BIO_meth_set_ctrl(b, bioKendali);
    return b;
  }();
  return m;
}

// The reason of the last queued OpenSSL error (the queue is emptied).
std::string teksGalatSsl() {
  unsigned long e = 0;
  // Drains the whole queue and keeps the last code, so no stale error is left for the next SSL
  // call.
  for (unsigned long x; (x = ERR_get_error()) != 0;) e = x;
  if (e == 0) return "galat TLS";
  const char* r = ERR_reason_error_string(e);
  return r ? std::string(r) : susunTeks("galat TLS %d", e);
}

// One SSL call's outcome, taken under the SSL mutex.
struct Langkah {
  int n = 0;
  int galat = SSL_ERROR_NONE;
  int errnoSimpan = 0;
  std::string teks;        // the library's reason for SSL_ERROR_SSL
  bool adaAlasan = false;  // the library queued an error of its own
};

template <class F>
Langkah langkah(std::mutex& mu, SSL* ssl, F&& panggil) {
  std::lock_guard kunci(mu);
  // Emptying the queue and errno first ensures that whatever is read afterwards belongs to this
  // call alone, which SSL_get_error relies on.
  ERR_clear_error();
  errno = 0;
  Langkah l;
  l.n = panggil();
  if (l.n > 0) return l;
  l.galat = SSL_get_error(ssl, l.n);
  // Saved immediately, before teksGalatSsl or the unlock can change errno.
  l.errnoSimpan = errno;
  if (l.galat == SSL_ERROR_SSL || l.galat == SSL_ERROR_SYSCALL) {
    // Checked before teksGalatSsl empties the queue. With SSL_ERROR_SYSCALL it separates a
    // library-reported failure from a bare end of stream.
    l.adaAlasan = ERR_peek_error() != 0;
    l.teks = teksGalatSsl();
  }
  return l;
}

}  // namespace

KoneksiTls::KoneksiTls(std::shared_ptr<KoneksiTcp> tcp, SSL_CTX* ctx, SSL* ssl)
    : tcp_(std::move(tcp)), ctx_(ctx), ssl_(ssl) {}

KoneksiTls::~KoneksiTls() {
  SSL_free(ssl_);
  SSL_CTX_free(ctx_);
}

int KoneksiTls::periksaDariSsl(X509_STORE_CTX* sctx, void*) {
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(sctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* k = ssl ? static_cast<KoneksiTls*>(SSL_get_app_data(ssl)) : nullptr;
  // With no check, or when called outside jalankanJabat, every chain is refused.
  if (!k || !k->aturanJabat_ || !k->aturanJabat_->periksa) {
    if (k) k->galatPeriksa_ = "tidak ada pemeriksa sertifikat";
    return 0;
  }
  RantaiDer rantai;
  STACK_OF(X509)* sk = X509_STORE_CTX_get0_untrusted(sctx);
  for (int i = 0; sk && i < sk_X509_num(sk); ++i) {
    X509* x = sk_X509_value(sk, i);
    // The first i2d call, with a null output, gives the encoded length; the second writes into
    // der. A certificate that fails to encode is skipped.
    int n = i2d_X509(x, nullptr);
    if (n <= 0) continue;
    std::vector<std::uint8_t> der(static_cast<std::size_t>(n));
    unsigned char* p = der.data();
    i2d_X509(x, &p);
    rantai.push_back(std::move(der));
  }
  // Tells jalankanJabat that the check already ran, so it is not asked again with an empty chain.
  k->diperiksa_ = true;
  // The check may queue library errors of its own; they must not reach SSL_get_error.
  ERR_set_mark();
  auto r = k->aturanJabat_->periksa(rantai);
  ERR_pop_to_mark();
  if (r) return 1;
  k->galatPeriksa_ = r.error().teks;
  if (k->galatPeriksa_.empty()) k->galatPeriksa_ = "sertifikat ditolak";
  // This error makes the handshake fail. jalankanJabat then reports galatPeriksa_ rather than the
  // library's generic verification text.
  X509_STORE_CTX_set_error(sctx, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

Hasil<std::shared_ptr<KoneksiTls>> KoneksiTls::jabat(std::shared_ptr<KoneksiTcp> tcp,
                                                     const AturanTls& aturan) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) return gagal(teksGalatSsl());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // IGNORE_UNEXPECTED_EOF lets a peer that closes without close_notify read as an ordinary end of
  // stream.
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Partial writes let tulisSsl advance by whatever each SSL_write took. The moving-buffer mode
  // allows a retried write to come from a different address.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx, &KoneksiTls::periksaDariSsl, nullptr);
  SSL* ssl = SSL_new(ctx);
  // If SSL_new failed, bio stays null and both objects are freed together.
  BIO* bio = ssl ? BIO_new(metodeBio()) : nullptr;
  if (!bio) {
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return gagal(teksGalatSsl());
  }
  int fd = tcp->fd();
  BIO_ctrl(bio, BIO_C_SET_FD, 0, &fd);
  // One BIO serves reading and writing; from here it is owned by ssl and freed with it.
  SSL_set_bio(ssl, bio, bio);
  // SNI carries host names only, so IP literals and empty names are not sent.
  if (!aturan.namaServer.empty() && !literalIp(aturan.namaServer)) {
    SSL_set_tlsext_host_name(ssl, aturan.namaServer.c_str());
  }
  std::shared_ptr<KoneksiTls> k(new KoneksiTls(std::move(tcp), ctx, ssl));
  // This must be set before the handshake, because periksaDariSsl finds the connection through it.
  // On failure k is destroyed, freeing ssl and ctx, but tcp stays open.
  SSL_set_app_data(ssl, k.get());
  if (auto r = k->jalankanJabat(aturan); !r) return gagal(r.error());
  return k;
}

Hasil<void> KoneksiTls::jalankanJabat(const AturanTls& aturan) {
  // aturan is only borrowed. Lepas clears the pointer on every return, so the callback cannot
  // reach it after the handshake.
  aturanJabat_ = &aturan;
  struct Lepas {
    const AturanTls*& p;
    ~Lepas() { p = nullptr; }
  } lepas{aturanJabat_};
  for (;;) {
    Langkah l = langkah(sslMu_, ssl_, [&] { return SSL_connect(ssl_); });
    if (l.n == 1) break;
    Hasil<void> t;
    if (l.galat == SSL_ERROR_WANT_READ) {
      t = tcp_->tunggu(POLLIN, tcp_->batasBaca(), "read");
    } else if (l.galat == SSL_ERROR_WANT_WRITE) {
      t = tcp_->tunggu(POLLOUT, tcp_->batasTulis(), "write");
    } else if (!galatPeriksa_.empty()) {
      return gagal(galatPeriksa_);
    } else if (tcp_->tertutup()) {
      return gagal("sambungan ditutup", JenisGalat::Tertutup);
    } else if (l.galat == SSL_ERROR_ZERO_RETURN ||
               (l.galat == SSL_ERROR_SYSCALL && l.errnoSimpan == 0 && !l.adaAlasan)) {
      return gagal("EOF", JenisGalat::AkhirAliran);
    } else if (l.galat == SSL_ERROR_SYSCALL && l.errnoSimpan != 0) {
      return gagal(std::strerror(l.errnoSimpan));
    } else {
      return gagal(l.teks);
    }
    if (!t) return gagal(t.error());
  }
  // A server that presented no certificate never reached the check; ask it with an empty chain.
  if (!diperiksa_) {
    if (!aturan.periksa) return gagal("tidak ada pemeriksa sertifikat");
    if (auto r = aturan.periksa({}); !r) return gagal(r.error());
  }
  return {};
}

std::string KoneksiTls::versi() const { return SSL_get_version(ssl_); }

Hasil<std::size_t> KoneksiTls::baca(std::span<std::uint8_t> buf) {
  // An empty buffer returns 0 without calling into SSL.
  if (buf.empty()) return 0;
  // SSL takes int lengths; a larger buffer is filled up to INT_MAX and the caller gets a short
  // count.
  int maks = static_cast<int>(std::min<std::size_t>(buf.size(), INT_MAX));
  for (;;) {
    if (tcp_->tertutup()) return gagal("read: sambungan ditutup", JenisGalat::Tertutup);
    Langkah l = langkah(sslMu_, ssl_, [&] { return SSL_read(ssl_, buf.data(), maks); });
    if (l.n > 0) return static_cast<std::size_t>(l.n);
    Hasil<void> t;
    if (l.galat == SSL_ERROR_WANT_READ) {
      t = tcp_->tunggu(POLLIN, tcp_->batasBaca(), "read");
    } else if (l.galat == SSL_ERROR_WANT_WRITE) {
      // SSL may need to send before it can read; the wait still uses the read deadline because the
      // caller is reading.
      t = tcp_->tunggu(POLLOUT, tcp_->batasBaca(), "read");
    } else if (tcp_->tertutup()) {
      return gagal("read: sambungan ditutup", JenisGalat::Tertutup);
    } else if (l.galat == SSL_ERROR_ZERO_RETURN ||
               (l.galat == SSL_ERROR_SYSCALL && l.errnoSimpan == 0)) {
      return gagal("EOF", JenisGalat::AkhirAliran);
    } else if (l.galat == SSL_ERROR_SYSCALL) {
      bool putus = l.errnoSimpan == ECONNRESET || l.errnoSimpan == EPIPE;
      return gagal(susunTeks("read: %s",
                             putus ? "sambungan diputus oleh lawan" : std::strerror(l.errnoSimpan)),
                   putus ? JenisGalat::Tertutup : JenisGalat::Umum);
    } else {
      return gagal(susunTeks("read: %s", l.teks));
    }
    if (!t) return gagal(t.error());
  }
}

Hasil<void> KoneksiTls::tulis(std::span<const std::uint8_t> data, bool lanjut) {
  std::lock_guard kunci(tulisMu_);
  // Example: 10 KiB held plus 5 KiB with lanjut fits under 16 KiB and is only buffered; another 8
  // KiB would pass the limit and is sent.
  if (lanjut && tunda_.size() + data.size() <= kBatasTunda) {
    tunda_.insert(tunda_.end(), data.begin(), data.end());
    return {};
  }
  if (!tunda_.empty()) {
    // The held bytes are taken out first, so the buffer is empty even if the write fails.
    std::vector<std::uint8_t> tunda = std::move(tunda_);
    tunda_.clear();
    // Held bytes plus data up to 64 KiB go as one SSL_write: 12 KiB plus 40 KiB goes as 52 KiB,
    // while 12 KiB plus 100 KiB goes as two writes.
    if (tunda.size() + data.size() <= kBatasGabung) {
      tunda.insert(tunda.end(), data.begin(), data.end());
      return tulisSsl(tunda);
    }
    if (auto r = tulisSsl(tunda); !r) return r;
  }
  return tulisSsl(data);
}

Hasil<void> KoneksiTls::tulisSsl(std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    if (tcp_->tertutup()) return gagal("write: sambungan ditutup", JenisGalat::Tertutup);
    int maks = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX));
    Langkah l = langkah(sslMu_, ssl_, [&] { return SSL_write(ssl_, data.data(), maks); });
    if (l.n > 0) {
      data = data.subspan(static_cast<std::size_t>(l.n));
      continue;
    }
    Hasil<void> t;
    if (l.galat == SSL_ERROR_WANT_WRITE) {
      t = tcp_->tunggu(POLLOUT, tcp_->batasTulis(), "write");
    } else if (l.galat == SSL_ERROR_WANT_READ) {
      // SSL may need to read before it can write; the wait uses the write deadline because the
      // caller is writing.
      t = tcp_->tunggu(POLLIN, tcp_->batasTulis(), "write");
    } else if (tcp_->tertutup()) {
      return gagal("write: sambungan ditutup", JenisGalat::Tertutup);
    } else if (l.galat == SSL_ERROR_SYSCALL && l.errnoSimpan != 0) {
      bool putus = l.errnoSimpan == ECONNRESET || l.errnoSimpan == EPIPE;
      return gagal(susunTeks("write: %s",
                             putus ? "sambungan diputus oleh lawan" : std::strerror(l.errnoSimpan)),
                   putus ? JenisGalat::Tertutup : JenisGalat::Umum);
    } else {
      return gagal(susunTeks("write: %s", l.teks));
    }
    if (!t) return gagal(t.error());
  }
  return {};
}

}  // namespace kavra

/*
 * A blocking test server. The constructor optionally sets up a TLS context, binds a listening
 * socket to `host` on a system-chosen port, reads that port back and starts putaran on its own
 * thread. putaran accepts connections, wraps each in a SisiUji (with an SSL object when TLS is
 * on), keeps it in sisi_ and runs the handler for it on a new thread. The destructor's order
 * matters: flag the stop, shut the listener so accept returns, join the acceptor, shut every
 * connection so handlers blocked in reads return, join their threads, and only then close and
 * free.
 */
#include "bantu/pelayan_uji.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kavra {

// Runs when the last shared_ptr goes, from the server's list or the handler's thread; the SSL
// object is freed before its socket is closed.
SisiUji::~SisiUji() {
  if (ssl_) SSL_free(ssl_);
  ::close(fd_);
}

// With no SSL object (plain TCP) this always succeeds.
bool SisiUji::jabat() { return !ssl_ || SSL_accept(ssl_) == 1; }

Hasil<std::size_t> SisiUji::baca(std::span<std::uint8_t> buf) {
  // One read of at most buf.size() bytes; any count of 0 or less, whether end of stream, error or
  // TLS failure, is reported as end of stream.
  long n = ssl_ ? SSL_read(ssl_, buf.data(), static_cast<int>(buf.size()))
                : ::recv(fd_, buf.data(), buf.size(), 0);
  if (n <= 0) return gagal("EOF", JenisGalat::AkhirAliran);
  return static_cast<std::size_t>(n);
}

// send and SSL_write may take only part of the data, so it loops until all is written; the second
// parameter is ignored.
Hasil<void> SisiUji::tulis(std::span<const std::uint8_t> data, bool) {
  while (!data.empty()) {
    long n = ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                  : ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return gagal("write gagal", JenisGalat::Tertutup);
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

bool SisiUji::tulisTeks(std::string_view s) {
  return tulis(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())).has_value();
}

std::string SisiUji::bacaSampai(std::string_view akhir) {
  std::string s;
  std::uint8_t c;
  // Reads one byte at a time so nothing after `akhir` is consumed; with "\r\n\r\n" this returns a
  // request header and leaves its body in the stream. A close before `akhir` returns empty and
  // drops what was read.
  while (s.size() < akhir.size() || s.compare(s.size() - akhir.size(), akhir.size(), akhir) != 0) {
    if (!baca(std::span(&c, 1))) return {};
    s += static_cast<char>(c);
  }
  return s;
}

void SisiUji::diam() {
  char buf[512];
  // Reads the raw socket even on a TLS link, so those bytes are never decrypted.
  while (::recv(fd_, buf, sizeof buf, 0) > 0) {
  }
}

// shutdown rather than close, so the descriptor stays valid for threads still using it while their
// blocked calls return; close happens in the destructor.
void SisiUji::tutup() { ::shutdown(fd_, SHUT_RDWR); }

PelayanUji::PelayanUji(const IdentitasUji* identitas, Layani layani, bool jabatSendiri,
                       const std::string& host)
    : layani_(std::move(layani)), jabatSendiri_(jabatSendiri), host_(host) {
  // SSL_write has no MSG_NOSIGNAL, so SIGPIPE is ignored process-wide to keep a closed peer from
  // ending the test program.
  std::signal(SIGPIPE, SIG_IGN);
  if (identitas) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    // A certificate or key that fails to load ends the program at once.
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, identitas->rantai.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, identitas->kunci.c_str(), SSL_FILETYPE_PEM) != 1) {
      ERR_print_errors_fp(stderr);
      std::abort();
    }
  }
  // A colon in `host` selects IPv6, e.g. "::1".
  bool v6 = host.find(':') != std::string::npos;
  fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int satu = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &satu, sizeof satu);
  sockaddr_storage ss{};
  socklen_t n;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
    n = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    ::inet_pton(AF_INET, host.c_str(), &a->sin_addr);
    n = sizeof *a;
  }
  // The zeroed address carries port 0, so the system picks a free port and getsockname reads it
  // back.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&ss), n) != 0 || ::listen(fd_, 16) != 0) {
    std::perror("pelayan uji");
    std::abort();
  }
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &n);
  port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                   : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  penerima_ = std::thread([this] { putaran(); });
}

PelayanUji::~PelayanUji() {
  // Set before the shutdown so putaran sees it when accept fails and returns.
  berhenti_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  penerima_.join();
  {
    std::lock_guard k(mu_);
    // Shutting every connection makes handlers blocked in reads see end of stream, so the joins
    // below can finish.
    for (auto& s : sisi_) s->tutup();
  }
  for (auto& b : benang_) b.join();
  ::close(fd_);
  if (ctx_) SSL_CTX_free(ctx_);
}

std::string PelayanUji::alamat() const {
  bool v6 = host_.find(':') != std::string::npos;
  return (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

void PelayanUji::putaran() {
  while (!berhenti_) {
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      // EINVAL is what accept reports once the listening socket has been shut down.
      if (berhenti_ || errno == EINVAL) return;
      continue;
    }
    // Counted before the handshake, so connections that fail TLS count too.
    ++terima_;
    SSL* ssl = nullptr;
    if (ctx_) {
      ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
    }
    auto sisi = std::make_shared<SisiUji>(c, ssl);
    std::lock_guard k(mu_);
    sisi_.push_back(sisi);
    benang_.emplace_back([this, sisi] {
      // With jabatSendiri_ the handler gets the connection before any handshake; otherwise a
      // failed handshake skips the handler. The socket is shut after the handler, so the peer sees
      // the close while the SisiUji stays in sisi_.
      if (jabatSendiri_ || sisi->jabat()) layani_(sisi);
      sisi->tutup();
    });
  }
}

}  // namespace kavra

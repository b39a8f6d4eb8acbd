/*
 * Opens a listening TCP socket on the first resolved address that binds, and hands out accepted
 * connections as KoneksiTcp objects. dengar() tries each address getaddrinfo returns. terima()
 * loops on a non-blocking accept4 and waits in poll for at most 500 ms between tries, so a flag
 * set by tutup() on another thread is seen within that bound. port() and alamat() read the bound
 * address back, which tells a caller the port chosen when 0 was asked for.
 */
#include "jaringan/pendengar_tcp.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dasar/format.h"

namespace kavra {

Hasil<std::unique_ptr<PendengarTcp>> PendengarTcp::dengar(const std::string& host,
                                                          std::uint16_t port) {
  addrinfo petunjuk{};
  petunjuk.ai_family = AF_UNSPEC;
  petunjuk.ai_socktype = SOCK_STREAM;
  petunjuk.ai_flags = AI_PASSIVE;
  addrinfo* daftar = nullptr;
  std::string layanan = std::to_string(port);
  // An empty host passes null, which with AI_PASSIVE gives the wildcard address.
  int r = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), layanan.c_str(), &petunjuk, &daftar);
  if (r != 0) return gagal(susunTeks("listen tcp: lookup %s: %s", host, ::gai_strerror(r)));
  // Frees the address list on every return, including the one from inside the loop.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> pemilik(daftar, ::freeaddrinfo);
  // Stays the error only if no socket could be created; a failed bind or listen replaces it with
  // that errno.
  std::string terakhir = "listen tcp: tidak ada alamat";
  for (const addrinfo* a = daftar; a; a = a->ai_next) {
    // Non-blocking, so accept4 in terima never blocks outside poll.
    int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int satu = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &satu, sizeof satu);
    // Backlog of 128 pending connections.
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
      return std::unique_ptr<PendengarTcp>(new PendengarTcp(fd));
    }
    terakhir = susunTeks("listen tcp %s:%d: %s", host, port, std::strerror(errno));
    ::close(fd);
  }
  return gagal(terakhir);
}

PendengarTcp::~PendengarTcp() { ::close(fd_); }

Hasil<std::shared_ptr<KoneksiTcp>> PendengarTcp::terima(Waktu batas) {
  for (;;) {
    if (tutup_.load()) return gagal("accept: pendengar ditutup", JenisGalat::Tertutup);
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) return std::make_shared<KoneksiTcp>(fd);
    // A peer that dropped before being accepted is skipped and the loop tries again.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      // Once tutup() has shut the socket down, the resulting accept error is reported as Tertutup.
      if (tutup_.load()) return gagal("accept: pendengar ditutup", JenisGalat::Tertutup);
      return gagal(susunTeks("accept: %s", std::strerror(errno)));
    }
    auto kini = Jam::now();
    if (batas != tanpaBatas && kini >= batas) {
      return gagal("accept: batas waktu habis", JenisGalat::WaktuHabis);
    }
    auto sisa =
        batas == tanpaBatas ? Waktu::duration(std::chrono::milliseconds(500)) : batas - kini;
    // With 1.2 s left the wait is 500 ms; with 0.3 ms left, ceil makes it 1 ms rather than 0. The
    // poll result is ignored because the loop rechecks the flag and accept.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(
        std::min<Waktu::duration>(sisa, std::chrono::milliseconds(500)));
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(ms.count()));
  }
}

void PendengarTcp::tutup() {
  // exchange lets only the first caller shut the socket down.
  if (!tutup_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
}

std::uint16_t PendengarTcp::port() const {
  sockaddr_storage ss{};
  socklen_t n = sizeof ss;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &n) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  // Any family other than IPv4 is read as IPv6.
  return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

std::string PendengarTcp::alamat() const {
  sockaddr_storage ss{};
  socklen_t n = sizeof ss;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &n) != 0) return "?";
  return teksAlamat(&ss, n);
}

}  // namespace kavra

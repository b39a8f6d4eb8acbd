/*
 * Opens and runs TCP connections on non-blocking sockets. hubungi resolves a host and tries each
 * address through hubungiSatu, which waits for the connect with poll. baca and tulis retry their
 * system call; when the socket would block they wait in tunggu. tunggu polls in slices of at most
 * 500 ms and rereads the atomic deadline after each slice, so a deadline set from another thread,
 * or a tutup, takes effect. tutup only shuts the socket down; the descriptor is closed only by the
 * destructor.
 */
#include "jaringan/koneksi_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dasar/format.h"

namespace kavra {
namespace {

// Longest single poll, so a deadline moved by another thread is noticed within this time.
constexpr auto kIrisanPoll = std::chrono::milliseconds(500);

// Resets and broken pipes become Tertutup, so callers can tell a dropped peer from other failures.
// Other codes carry the strerror text with the default kind.
Galat galatErrno(const char* apa, int e) {
  if (e == EPIPE || e == ECONNRESET) {
    return Galat(susunTeks("%s: sambungan diputus oleh lawan", apa), JenisGalat::Tertutup);
  }
  return Galat(susunTeks("%s: %s", apa, std::strerror(e)));
}

void aturNonBlok(int fd) {
  int f = ::fcntl(fd, F_GETFL, 0);
  if (f >= 0) ::fcntl(fd, F_SETFL, f | O_NONBLOCK);
}

// Deadlines live in atomics as raw tick counts; this rebuilds the time point from a stored count.
Waktu dariRep(Waktu::rep r) { return Waktu(Waktu::duration(r)); }

// Connects one address within `batas`; returns the socket or an error.
Hasil<int> hubungiSatu(const addrinfo* a, std::chrono::milliseconds batas) {
  int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
  if (fd < 0) return gagal(galatErrno("socket", errno));
  // A non-blocking connect may finish at once, as on loopback. Otherwise only EINPROGRESS means
  // the result must still be waited for.
  if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    int e = errno;
    ::close(fd);
    return gagal(galatErrno("dial tcp", e));
  }
  pollfd p{fd, POLLOUT, 0};
  int r;
  do {
    r = ::poll(&p, 1, static_cast<int>(batas.count()));
  } while (r < 0 && errno == EINTR);
  if (r == 0) {
    ::close(fd);
    return gagal("dial tcp: batas waktu habis", JenisGalat::WaktuHabis);
  }
  // Writability alone does not mean success: SO_ERROR holds the connect outcome, such as
  // ECONNREFUSED when nothing listens.
  int e = 0;
  socklen_t n = sizeof e;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &n);
  if (r < 0 || e != 0) {
    ::close(fd);
    return gagal(galatErrno("dial tcp", r < 0 ? errno : e));
  }
  return fd;
}

}  // namespace

std::string teksAlamat(const void* sa, unsigned panjang) {
  char host[INET6_ADDRSTRLEN] = {};
  auto* s = static_cast<const sockaddr*>(sa);
  // The length check keeps a short buffer from being read as a full address. Any other family, or
  // a too-short length, gives "?".
  if (s->sa_family == AF_INET && panjang >= sizeof(sockaddr_in)) {
    auto* v4 = static_cast<const sockaddr_in*>(sa);
    ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    return susunTeks("%s:%d", host, ntohs(v4->sin_port));
  }
  if (s->sa_family == AF_INET6 && panjang >= sizeof(sockaddr_in6)) {
    auto* v6 = static_cast<const sockaddr_in6*>(sa);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    return susunTeks("[%s]:%d", host, ntohs(v6->sin6_port));
  }
  return "?";
}

KoneksiTcp::KoneksiTcp(int fd) : fd_(fd) {
  // The socket may arrive blocking. baca and tulis depend on EAGAIN to hand control to tunggu, so
  // non-blocking mode must be set first.
  aturNonBlok(fd_);
  int satu = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &satu, sizeof satu);
}

KoneksiTcp::~KoneksiTcp() {
  if (fd_ >= 0) ::close(fd_);
}

Hasil<std::shared_ptr<KoneksiTcp>> KoneksiTcp::hubungi(const std::string& host, std::uint16_t port,
                                                       std::chrono::milliseconds batas) {
  addrinfo petunjuk{};
  petunjuk.ai_family = AF_UNSPEC;
  petunjuk.ai_socktype = SOCK_STREAM;
  addrinfo* daftar = nullptr;
  std::string layanan = std::to_string(port);
  int r = ::getaddrinfo(host.c_str(), layanan.c_str(), &petunjuk, &daftar);
  if (r != 0) return gagal(susunTeks("dial tcp: lookup %s: %s", host, ::gai_strerror(r)));
  // From here the address list is freed on every return path.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> pemilik(daftar, ::freeaddrinfo);
  Galat terakhir("dial tcp: tidak ada alamat");
  // Each address gets its own full batas, and the error of the last failed address is the one
  // reported.
  for (const addrinfo* a = daftar; a; a = a->ai_next) {
    auto fd = hubungiSatu(a, batas);
    if (!fd) {
      terakhir = fd.error();
      continue;
    }
    int satu = 1;
    ::setsockopt(*fd, SOL_SOCKET, SO_KEEPALIVE, &satu, sizeof satu);
    return std::make_shared<KoneksiTcp>(*fd);
  }
  return gagal(terakhir);
}

Waktu KoneksiTcp::batasBaca() const { return dariRep(batasBaca_.load()); }
Waktu KoneksiTcp::batasTulis() const { return dariRep(batasTulis_.load()); }
void KoneksiTcp::aturBatasBaca(Waktu t) { batasBaca_.store(t.time_since_epoch().count()); }
void KoneksiTcp::aturBatasTulis(Waktu t) { batasTulis_.store(t.time_since_epoch().count()); }

Hasil<void> KoneksiTcp::tunggu(short events, Waktu batas, const char* arah) {
  for (;;) {
    if (tutup_.load()) return gagal(susunTeks("%s: sambungan ditutup", arah), JenisGalat::Tertutup);
    auto kini = Jam::now();
    // With tanpaBatas there is no deadline check; the loop polls in 500 ms slices until the socket
    // is ready or is shut down.
    if (batas != tanpaBatas && kini >= batas) {
      return gagal(susunTeks("%s: batas waktu habis", arah), JenisGalat::WaktuHabis);
    }
    auto sisa = batas == tanpaBatas ? Waktu::duration(kIrisanPoll) : batas - kini;
    // Rounding up keeps a sub-millisecond remainder from becoming a zero-timeout spin: 300.4 ms
    // left waits 301 ms, while 1.3 s left waits one 500 ms slice.
    auto ms =
        std::chrono::ceil<std::chrono::milliseconds>(std::min<Waktu::duration>(sisa, kIrisanPoll));
    pollfd p{fd_, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(ms.count()));
    if (r < 0 && errno != EINTR) return gagal(galatErrno(arah, errno));
    // Any readiness, POLLERR or POLLHUP included, returns success; the following recv or send then
    // reports the real condition.
    if (r > 0) return {};
    // Time slice over: re-read the deadline, which another thread may have moved.
    batas = events == POLLOUT ? batasTulis() : batasBaca();
  }
}

Hasil<std::size_t> KoneksiTcp::baca(std::span<std::uint8_t> buf) {
  for (;;) {
    if (tutup_.load()) return gagal("read: sambungan ditutup", JenisGalat::Tertutup);
    ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) {
      // After shutdown recv also returns 0; the flag tells a local tutup apart from the peer
      // ending the stream.
      if (tutup_.load()) return gagal("read: sambungan ditutup", JenisGalat::Tertutup);
      return gagal("EOF", JenisGalat::AkhirAliran);
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return gagal(galatErrno("read", errno));
    if (auto t = tunggu(POLLIN, batasBaca(), "read"); !t) return gagal(t.error());
  }
}

Hasil<void> KoneksiTcp::tulis(std::span<const std::uint8_t> data, bool lanjut) {
  // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE. With lanjut, MSG_MORE lets the kernel
  // hold the bytes to combine with the next send.
  int bendera = MSG_NOSIGNAL | (lanjut ? MSG_MORE : 0);
  while (!data.empty()) {
    if (tutup_.load()) return gagal("write: sambungan ditutup", JenisGalat::Tertutup);
    ssize_t n = ::send(fd_, data.data(), data.size(), bendera);
    if (n >= 0) {
      // send may take only part of the data; the rest goes on the next pass.
      data = data.subspan(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return gagal(galatErrno("write", errno));
    if (auto t = tunggu(POLLOUT, batasTulis(), "write"); !t) return gagal(t.error());
  }
  return {};
}

void KoneksiTcp::tutup() {
  // exchange lets only the first call shut the socket down. The descriptor stays open, so a thread
  // still inside poll or recv never touches a reused number.
  if (!tutup_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
}

std::string KoneksiTcp::alamatLokal() const {
  sockaddr_storage ss{};
  socklen_t n = sizeof ss;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &n) != 0) return "?";
  return teksAlamat(&ss, n);
}

std::string KoneksiTcp::alamatJauh() const {
  sockaddr_storage ss{};
  socklen_t n = sizeof ss;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&ss), &n) != 0) return "?";
  return teksAlamat(&ss, n);
}

}  // namespace kavra

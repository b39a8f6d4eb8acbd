#pragma once
// A TCP connection on a non-blocking socket; every read and write waits with poll() up to its
// deadline. tutup() from another thread shuts the socket down, which wakes blocked operations; the
// descriptor is closed only in the destructor, when no operation can still be using it.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "dasar/koneksi.h"

namespace kavra {

class KoneksiTcp : public Koneksi {
 public:
  // Takes ownership of a connected socket (made non-blocking here).
  explicit KoneksiTcp(int fd);
  ~KoneksiTcp() override;
  KoneksiTcp(const KoneksiTcp&) = delete;
  KoneksiTcp& operator=(const KoneksiTcp&) = delete;

  // Resolves `host` and connects to the first address that answers within `batas` for each
  // try. Keep-alive and no-delay are switched on. IPv6 literals are given without brackets.
  static Hasil<std::shared_ptr<KoneksiTcp>> hubungi(const std::string& host, std::uint16_t port,
                                                    std::chrono::milliseconds batas);

  Hasil<std::size_t> baca(std::span<std::uint8_t> buf) override;
  Hasil<void> tulis(std::span<const std::uint8_t> data, bool lanjut = false) override;
  void tutup() override;
  std::string alamatLokal() const override;
  std::string alamatJauh() const override;
  void aturBatasBaca(Waktu t) override;
  void aturBatasTulis(Waktu t) override;

  int fd() const { return fd_; }
  bool tertutup() const { return tutup_.load(); }

  // Waits until the socket is ready for `events` (POLLIN/POLLOUT) or the deadline passes.
  // Used by transports layered on this socket (TLS).
  Hasil<void> tunggu(short events, Waktu batas, const char* arah);
  Waktu batasBaca() const;
  Waktu batasTulis() const;

 private:
  int fd_;
  std::atomic<bool> tutup_{false};
  std::atomic<Waktu::rep> batasBaca_{tanpaBatas.time_since_epoch().count()};
  std::atomic<Waktu::rep> batasTulis_{tanpaBatas.time_since_epoch().count()};
};

// "host:port" of a socket address, with brackets around IPv6 hosts.
std::string teksAlamat(const void* sockaddr, unsigned panjang);

}  // namespace kavra

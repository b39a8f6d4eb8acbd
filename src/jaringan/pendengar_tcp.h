#pragma once
// A listening TCP socket (for example the loopback listener of a session). terima() waits up to a
// deadline; tutup() from another thread wakes it.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "jaringan/koneksi_tcp.h"

namespace kavra {

class PendengarTcp {
 public:
  // Listens on `host`:`port`; port 0 lets the system choose.
  static Hasil<std::unique_ptr<PendengarTcp>> dengar(const std::string& host, std::uint16_t port);
  ~PendengarTcp();
  PendengarTcp(const PendengarTcp&) = delete;
  PendengarTcp& operator=(const PendengarTcp&) = delete;

  // Accepts one connection, waiting until `batas`. Fails with WaktuHabis or Tertutup.
  Hasil<std::shared_ptr<KoneksiTcp>> terima(Waktu batas = tanpaBatas);
  void tutup();
  std::uint16_t port() const;
  std::string alamat() const;

 private:
  explicit PendengarTcp(int fd) : fd_(fd) {}
  int fd_;
  std::atomic<bool> tutup_{false};
};

}  // namespace kavra

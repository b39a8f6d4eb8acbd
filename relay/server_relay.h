#pragma once
// ServerRelay: the relay server in-process. mulai() opens the listeners (so their real ports are
// known when it returns) and runs all I/O on a pool of threads of its own (PengaturanRelay::benang,
// one per core by default); henti() or the destructor closes every link and joins them. No Asio
// type shows here.
#include <cstdint>
#include <memory>

#include "dasar/galat.h"
#include "relay/jenis_dengar.h"
#include "relay/pengaturan.h"
#include "relay/statistik.h"

namespace kavra {

class ServerRelay {
 public:
  explicit ServerRelay(PengaturanRelay atur);
  ~ServerRelay();
  ServerRelay(const ServerRelay&) = delete;
  ServerRelay& operator=(const ServerRelay&) = delete;

  // Checks the settings, loads the certificate, binds every configured listener and starts the
  // I/O threads. Logs one line per listener with its actual address. Fails with a text naming
  // the listener or file at fault; nothing keeps running then.
  Hasil<void> mulai();
  // Stops accepting, closes every link and joins the I/O threads. Idempotent; not from the I/O
  // thread.
  void henti();

  // The bound port of a listener (0 when it is off or not started).
  std::uint16_t port(JenisDengar j) const;
  // The bound port of the metrics listener (0 when it is off).
  std::uint16_t portMetrik() const;
  CuplikanStatistik statistik() const;
  // True when codes are kept on disk (--data given and its database usable).
  bool simpanAktif() const;

 private:
  struct Isi;
  std::unique_ptr<Isi> isi_;
};

// Checks settings that cannot work together (no listener, TLS without certificate, queue smaller
// than a frame, zero periods).
Hasil<void> periksaPengaturan(const PengaturanRelay& a);

}  // namespace kavra

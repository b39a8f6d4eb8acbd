#pragma once
// A relay in between, for tests: the programs dial it over plain TCP and it joins each link to
// the real relay behind it, forwarding whole frames both ways. It keeps every frame it forwards
// and lets a test change, drop, repeat, hold back or add frames on the way, as a hostile relay
// would.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jaringan/pendengar_tcp.h"
#include "protokol/pesan.h"

namespace kavra {

enum class ArahUji {
  KeRelay,    // from a program towards the relay
  DariRelay,  // from the relay towards a program
};

struct BingkaiPerantaraUji {
  int tautan = 0;  // the link's number, from 1 in the order programs connected
  ArahUji arah = ArahUji::KeRelay;
  Pesan pesan;  // as forwarded
};

class PerantaraUji {
 public:
  // Gets each frame on its way and returns what goes on instead: the frame itself, nothing
  // (dropped), or several. Called on the link's forwarding task, one frame at a time per
  // direction.
  using Ubah = std::function<std::vector<Pesan>(int tautan, ArahUji arah, Pesan p)>;

  ~PerantaraUji() { henti(); }

  // Listens on a loopback port and joins every link to tcp://127.0.0.1:`portRelay`.
  bool mulai(std::uint16_t portRelay);
  void henti();
  // "tcp://127.0.0.1:PORT", for REMOTE_KAVRA_RELAY.
  std::string alamat() const;

  void aturUbah(Ubah u);
  // Everything forwarded so far, in order.
  std::vector<BingkaiPerantaraUji> rekaman();

 private:
  struct Tautan;
  void terimaTerus();
  void teruskan(std::shared_ptr<Tautan> t, ArahUji arah);

  std::uint16_t portRelay_ = 0;
  std::unique_ptr<PendengarTcp> dengar_;
  std::mutex mu_;
  Ubah ubah_;
  std::vector<BingkaiPerantaraUji> rekam_;
  std::vector<std::shared_ptr<Tautan>> tautan_;
  std::vector<std::jthread> tugas_;
  std::jthread penerima_;
};

}  // namespace kavra

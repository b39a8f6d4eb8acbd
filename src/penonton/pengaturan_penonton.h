#pragma once
// Time settings of a viewer session. The defaults are the product's values; tests set
// milliseconds.
#include <chrono>

#include "sambung/pengaturan_sambung.h"

namespace kavra {

struct PengaturanPenonton {
  std::chrono::milliseconds statistik{1000};         // throughput counting period
  std::chrono::milliseconds tundaTutup{700};         // after "remote_henti", until the link closes
  std::chrono::milliseconds ulangPeringatan{12500};  // after a warning, the second refresh
  // Answer the host's offer of copy and compact palette boxes; off, the session behaves as a
  // viewer that does not know them.
  bool tambahan = true;
  // Link limits: per read and write, the watchdog's tick and its silence limit.
  PengaturanSambung sambung{};
};

}  // namespace kavra

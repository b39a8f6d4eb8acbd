#pragma once
// Settings of a viewer session. The defaults are the product's values; tests set
// milliseconds.
#include <chrono>
#include <cstddef>

#include "platform/papan_teks.h"
#include "sambung/pengaturan_sambung.h"

namespace kavra {

struct PengaturanPenonton {
  std::chrono::milliseconds statistik{1000};         // throughput counting period
  std::chrono::milliseconds tundaTutup{700};         // after "remote_henti", until the link closes
  std::chrono::milliseconds ulangPeringatan{12500};  // after a warning, the second refresh
  // Answer the host's offer of copy and compact palette boxes; off, the session behaves as a
  // viewer that does not know them.
  bool tambahan = true;
  // With `tambahan`, also accept video boxes; off, the offer of them is refused.
  bool video = true;
  // Offer the end-to-end handshake; off, the session behaves as a viewer that does not know it.
  bool sandi = true;
  // Largest clipboard text (UTF-8 bytes) taken from the remote or pasted into it.
  std::size_t batasTeksPapan = kBatasTeksPapan;
  // Link limits: per read and write, the watchdog's tick and its silence limit.
  PengaturanSambung sambung{};
};

}  // namespace kavra

#pragma once
// Time limits of the host agent. The defaults are the product's values; tests set milliseconds.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "dasar/galat.h"
#include "dasar/koneksi.h"
#include "sambung/pengaturan_sambung.h"

namespace kavra {

// The screen service entry point as the broker starts it (layarLayani unless replaced): success
// for an orderly end, otherwise the failure that ended it.
using FungsiLayananLayar = std::function<Hasil<void>(
    std::shared_ptr<Koneksi> link, const std::string& kunci, const std::string& opsi)>;

struct PengaturanTuan {
  // Registration loop: waits before the next attempt.
  std::chrono::milliseconds tungguGagal{5000};       // relay not reachable
  std::chrono::milliseconds tungguTolak{30000};      // relay refused
  std::chrono::milliseconds tungguDimatikan{60000};  // refusal text holds "dimatikan"
  std::chrono::milliseconds tungguPutus{2000};       // link lost after registration

  std::chrono::milliseconds batasIzin{60000};  // the local user's answer to a request
  // End-to-end handshake: the viewer's offer arrives after the request (a viewer that sends
  // none gets a plain session after this wait), and the handshake then completes.
  std::chrono::milliseconds tungguTawaranSandi{2000};
  std::chrono::milliseconds batasJabat{20000};

  // Session start.
  std::chrono::milliseconds batasTerima{20000};       // screen service connects to the listener
  std::chrono::milliseconds batasHalo{10000};         // its "layar_halo" arrives
  std::chrono::milliseconds batasHubungLayar{10000};  // the service dials the listener

  // Statistics log period of a running session, and the shorter one in test mode.
  std::chrono::milliseconds jendelaStatistik{30000};
  std::chrono::milliseconds jendelaStatistikUji{5000};

  // The agent's stop: how long its tasks may take to tell their viewers before the relay link
  // is closed under them.
  std::chrono::milliseconds batasPamit{2000};

  PengaturanSambung sambung;   // relay link limits (greeting, reads, watchdog)
  FungsiLayananLayar layanan;  // empty: the real screen service
};

}  // namespace kavra

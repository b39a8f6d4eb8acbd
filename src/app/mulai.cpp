/*
 * Prepares the log, the application ID and the identity key at start. It receives SIGINT and
 * SIGTERM by blocking them and collecting them with sigtimedwait instead of installing a handler.
 * tahanSinyal must run before other threads start so that they inherit the block. tungguSinyal
 * then waits in short periods, so a stop request is noticed between them.
 */
#include "app/mulai.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>

#include "dasar/folder_data.h"
#include "dasar/id_aplikasi.h"
#include "dasar/log.h"
#include "dasar/nama.h"
#include "dasar/versi.h"
#include "sandi/kunci_identitas.h"

namespace kavra {
namespace {

sigset_t sinyalHenti() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void siapkanProgram() {
  std::string folder = folderData();
  logBuka((std::filesystem::path(folder) / "remote-kavra.log").string());
  catatf("%s mulai (%s)", kVersi, namaOS());
  idAplikasi();  // keeps id.txt from the first start on
  if (auto k = kunciIdentitas(); !k) catatf("kunci identitas: %v", k.error().teks);
}

void tahanSinyal() {
  const sigset_t set = sinyalHenti();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool tungguSinyal(std::stop_token henti, std::chrono::milliseconds periksa) {
  const sigset_t set = sinyalHenti();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // The period is split into whole seconds plus the remaining nanoseconds for timespec; e.g. 100
  // ms gives {0, 100000000} and 1500 ms gives {1, 500000000}.
  const auto detik = std::chrono::duration_cast<std::chrono::seconds>(periksa);
  const timespec jeda{static_cast<time_t>(detik.count()),
                      static_cast<long>(std::chrono::nanoseconds(periksa - detik).count())};
  while (!henti.stop_requested()) {
    if (sigtimedwait(&set, nullptr, &jeda) >= 0) return true;
    // EAGAIN: the period ran out; EINTR: another signal. Either way, look at the stop again.
  }
  return false;
}

}  // namespace kavra

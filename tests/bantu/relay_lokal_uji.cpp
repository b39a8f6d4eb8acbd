/*
 * Sets up and tears down an in-process relay for tests. mulai prepares a fresh temporary folder
 * and the environment variables, then mulaiRelay builds a ServerRelay on a loopback port the
 * system picks and publishes its address; henti undoes both. diam_ keeps the silence period from
 * the last mulai, so a later mulaiRelay restart reuses it.
 */
#include "bantu/relay_lokal_uji.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>

#include "dasar/lingkungan.h"
#include "dasar/log.h"

namespace kavra {

namespace fs = std::filesystem;

bool RelayLokalUji::mulai(const OpsiRelayLokal& opsi) {
  // Stopping first means a second mulai never leaves the earlier folder or environment behind.
  henti();
  // The process id plus this counter keeps folder names distinct across fixtures in one process
  // and across processes.
  static std::atomic<int> nomor{0};
  folder_ = fs::temp_directory_path() /
            (opsi.awalan + "-" + std::to_string(::getpid()) + "-" + std::to_string(nomor++));
  std::error_code ec;
  // Clears a stale folder of the same name; its error is overwritten, so only create_directories
  // decides the check below.
  fs::remove_all(folder_, ec);
  fs::create_directories(data(), ec);
  if (ec) return false;
  ::setenv("REMOTE_KAVRA_DATA", data().c_str(), 1);
  if (opsi.izinOtomatis) {
    ::setenv("REMOTE_KAVRA_UJI_IZIN", "1", 1);
  } else {
    ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
  }
  ::unsetenv("REMOTE_KAVRA_UJI_FILE");
  if (opsi.modeUji) aturModeUji(true);
  // Returning false here leaves the folder and environment set; henti() clears them.
  if (opsi.bukaLog && !logBuka((data() / "remote-kavra.log").string())) return false;
  diam_ = opsi.diam;
  return mulaiRelay(opsi.ping);
}

bool RelayLokalUji::mulaiRelay(std::chrono::milliseconds ping) {
  // The old server is released before the new one is built.
  server_.reset();
  PengaturanRelay r;
  r.tcp = "127.0.0.1:0";
  r.ping = ping;
  r.diam = diam_;
  r.statistik = std::chrono::milliseconds(0);
  server_ = std::make_unique<ServerRelay>(r);
  if (!server_->mulai()) return false;
  ::setenv("REMOTE_KAVRA_RELAY", alamat().c_str(), 1);
  return true;
}

std::string RelayLokalUji::alamat() const {
  if (!server_) return {};
  return "tcp://127.0.0.1:" + std::to_string(server_->port(JenisDengar::Tcp));
}

void RelayLokalUji::henti() {
  server_.reset();
  // An empty folder means never started or already stopped, so a repeated call only resets the
  // server.
  if (folder_.empty()) return;
  logTutup();  // the host agent may have opened it too
  ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
  ::unsetenv("REMOTE_KAVRA_RELAY");
  std::error_code ec;
  fs::remove_all(folder_, ec);
  folder_.clear();
}

}  // namespace kavra

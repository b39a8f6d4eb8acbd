/*
 * Keeps one process-wide host display state; each setter changes it under its lock, then calls the
 * UI hook after the lock is released, and readers get a copy.
 */
#include "tuan/tampilan_tuan.h"

#include "dasar/jembatan_ui.h"

namespace kavra {

TampilanTuan& tampilanTuan() {
  static TampilanTuan t;
  return t;
}

CuplikanTuan cuplikanTuan() {
  auto& t = tampilanTuan();
  std::lock_guard kunci(t.mu);
  return t.isi;
}

void aturTuan(const std::string& status, const std::string& pesan) {
  auto& t = tampilanTuan();
  {
    std::lock_guard kunci(t.mu);
    t.isi.status = status;
    t.isi.pesan = pesan;
  }
  panggilKaitUI();
}

void terapkanRemoteNama(std::uint64_t versi, const std::string& nama) {
  auto& t = tampilanTuan();
  {
    std::lock_guard kunci(t.mu);
    // Versions only move forward: after version 5 is applied, a call with 5 or 4 changes nothing
    // and skips the UI hook.
    if (versi <= t.versiRemote) return;
    t.versiRemote = versi;
    t.isi.remoteNama = nama;
  }
  panggilKaitUI();
}

}  // namespace kavra

#pragma once
// The host display state: what the host role shows in the main window (status, code, pending
// access request, who is being served). One process-wide record behind the host display lock.
// The lock is never held across input or output, waits, or the UI-update hook.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "dasar/antrian.h"
#include "dasar/koneksi.h"

namespace kavra {

// A copy of the fields the main window reads.
struct CuplikanTuan {
  std::string status = "menyambung";  // "menyambung", "siap" or "gagal"
  std::string pesan;                  // status text shown with the state word
  std::string kode;                   // current computer code; empty while not registered
  std::string izinNama;               // requester of the pending access request; empty when none
  std::string izinPeriksa;            // the pending request's check string; empty when none
  std::string izinPeringatan;         // the pending request's encryption warning; empty when none
  std::uint64_t izinID = 0;           // session ID of the (last) request
  Waktu izinBatas{};                  // answer deadline; kept after the request ends
  std::string remoteNama;             // computer being served; empty when no session runs
};

// Takes a consistent copy under the host display lock. Any thread.
CuplikanTuan cuplikanTuan();

// Sets status and pesan under the lock, then calls the UI-update hook with the lock released.
void aturTuan(const std::string& status, const std::string& pesan);

// The record itself, for the host agent's own modules. Touch it only under `mu`.
struct TampilanTuan {
  std::mutex mu;
  CuplikanTuan isi;
  std::shared_ptr<Antrian<bool>> izinJawab;  // the pending request's answer slot; null when none
  std::uint64_t versiRemote = 0;             // last session-table change applied to remoteNama
};
TampilanTuan& tampilanTuan();

// Applies remoteNama from the session table's change number `versi`; older changes that arrive
// late are ignored, so the record always ends with the newest table state. Calls the UI hook.
void terapkanRemoteNama(std::uint64_t versi, const std::string& nama);

}  // namespace kavra

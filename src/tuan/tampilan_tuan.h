#pragma once
// The host display state: what the host role shows in the main window (status, code, pending
// access request, who is being served). The host agent keeps it behind its display lock.
#include <cstdint>
#include <string>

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

}  // namespace kavra

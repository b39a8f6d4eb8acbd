#pragma once
// Starting the screen service of a session inside this process.
#include <string>

#include "dasar/galat.h"
#include "tuan/pengaturan_tuan.h"

namespace kavra {

class AgenTuan;

// What the broker gives the screen service of one session.
struct MulaiLayar {
  std::string program;      // path of this program; the service runs in-process and ignores it
  std::string alamat;       // the broker's loopback listener, "127.0.0.1:PORT"
  std::string kunci;        // one-time token the service greets with
  std::string opsi;         // quality option text
  std::string namaPeminta;  // the requester's name the local user allowed
};

// Starts the screen service for `mulai` in a task of `agen`. Returns at once: the platform's
// screen-recording text when capture is not permitted, otherwise success. The service's task
// dials `mulai.alamat` within the agent's batasHubungLayar, runs the service (its connection is
// closed when the agent stops), logs "pembantu layar: %v" on an abnormal end and closes its
// connection.
Hasil<void> jalankanPembantuLayar(AgenTuan& agen, const MulaiLayar& mulai);

}  // namespace kavra

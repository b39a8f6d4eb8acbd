#pragma once
// Starting the screen service of a session inside this process.
#include <string>
#include <vector>

#include "dasar/galat.h"
#include "tuan/pengaturan_tuan.h"

namespace kavra {

// Starts the screen service with the broker's argument list ("--layar", loopback address,
// token, quality option, "izin", requester's name; the program path is not used). Returns at
// once: "argumen pembantu layar kurang" with fewer than four entries, the platform's
// screen-recording text when capture is not permitted, otherwise success. The service's task
// dials the address within atur.batasHubungLayar, runs the service, logs "pembantu layar: %v" on
// an abnormal end and closes its connection.
Hasil<void> jalankanPembantuLayar(const std::string& program,
                                  const std::vector<std::string>& argumen,
                                  const PengaturanTuan& atur = {});

}  // namespace kavra

#pragma once
// The screen service: serves one remote session over the local link to the session broker.
#include <memory>
#include <string>

#include "dasar/galat.h"
#include "dasar/koneksi.h"
#include "layar/pengaturan_layar.h"

namespace kavra {

// Runs the screen service on the calling thread until the session ends. `link` is the connected
// local link to the broker, `kunci` the one-time token to greet with, `opsi` the quality option
// text. Returns success on an orderly end; an error is a failure the caller logs.
// The service shuts the link down before it returns (so its reader task can be joined); the
// caller still owns and closes it. Only one service runs per process at a time. Uses the
// process-wide settings (aturPengaturanLayar).
Hasil<void> layarLayani(std::shared_ptr<Koneksi> link, const std::string& kunci,
                        const std::string& opsi);

// As above with explicit settings.
Hasil<void> layarLayani(std::shared_ptr<Koneksi> link, const std::string& kunci,
                        const std::string& opsi, const PengaturanLayar& atur);

}  // namespace kavra

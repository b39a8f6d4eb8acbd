#pragma once
// The screen service: serves one remote session over the local link to the session broker.
#include <memory>
#include <string>

#include "dasar/galat.h"
#include "dasar/koneksi.h"

namespace kavra {

// Runs the screen service on the calling thread until the session ends. `link` is the connected
// local link to the broker, `kunci` the one-time token to greet with, `opsi` the quality option
// text. Returns Galat("selesai") on an orderly end; any other error is a failure the caller logs.
// The caller closes the link afterwards. Only one service runs per process at a time.
Galat layarLayani(std::shared_ptr<Koneksi> link, const std::string& kunci, const std::string& opsi);

}  // namespace kavra

#pragma once
// The installation's long-term X25519 identity key, kept in the data folder beside id.txt as
// `kunci-identitas.txt`: "rahasia <64 hex>\n" then "publik <64 hex>\n", mode 0600.
#include <filesystem>
#include <string>

#include "dasar/galat.h"
#include "sandi/kunci.h"

namespace kavra {

struct HasilIdentitas {
  PasanganKunci kunci;
  std::string catatan;  // empty, or why the key was (re)made
};

// Loads the key from `folder`, or makes and stores a fresh one when the file is missing, damaged
// (empty, truncated, unparseable, publik not matching rahasia) or readable by other users. A
// half-read key is never returned. Fails only when a fresh key cannot be made or stored.
// Thread-safe.
Hasil<HasilIdentitas> muatKunciIdentitas(const std::filesystem::path& folder);

// muatKunciIdentitas(folderData()), logging the catatan when there is one.
Hasil<PasanganKunci> kunciIdentitas();

}  // namespace kavra

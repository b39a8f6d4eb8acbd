#pragma once
// The JSON text of one "remote_teks" notice as the viewer reads it, and the remote's display
// list inside it, read leniently.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "dasar/galat.h"
#include "kodek/monitor_remote.h"

namespace kavra {

// The keys of a notice the viewer uses. Absent or null keys read as empty.
struct TeksRemote {
  std::string jenis;
  std::string c;             // "kursor": cursor name
  std::string teks;          // "papan": clipboard text
  std::string isi;           // "papan": clipboard text
  std::string nama;          // "mutu": level name
  nlohmann::json daftar;     // "layar_daftar": the display list, kept raw
  std::optional<int> pilih;  // "layar_daftar": chosen display index
  std::string pesan;         // "peringatan": warning text
  // "papan_besar": size in bytes of a text not sent; read leniently (a value that is not a
  // whole number reads as absent).
  std::optional<std::uint64_t> ukuran;
};

// Reads a notice. Fails when the text is not a JSON object or one of the keys above has a value
// of the wrong type (a "pilih" that is not a whole number in the signed 32-bit range included).
Hasil<TeksRemote> uraiTeksRemote(std::string_view teks);

// Reads a display list as far as it can: every element that is an object gives one entry, with
// the keys that have the right type (others read as zero or false); anything else is skipped.
// A value that is not an array gives nothing.
std::vector<MonitorRemote> uraiDaftarMonitor(const nlohmann::json& daftar);

}  // namespace kavra

#pragma once
// The host clipboard watch of the screen service's loop: every few hundred milliseconds it reads
// the clipboard's change count, and after a change it announces the copied files ("papan_file")
// or the copied text ("papan", cleaned by bersihkanTeksPapan) to the viewer. The content present
// when the service starts is never sent, nor a text the viewer itself pasted, nor files the
// viewer pasted into the paste area, nor a text its program marked as secret. A text over the
// size limit is not sent either: the viewer gets {"jenis": "papan_besar", "ukuran": bytes}
// instead. The clipboard reads never wait for the UI thread (PapanAsli).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dasar/atom.h"
#include "platform/papan_teks.h"
#include "protokol/penulis.h"

namespace kavra {

// Marks a path inside the paste area (lowercase): such files came from the viewer.
inline constexpr const char* kTandaTempel = "ruzirodivar-tempel";

// The "daftar" entries of a "papan_file" notice for a clipboard file list: empty paths, paths
// in the paste area and paths that cannot be looked up are left out. A folder is offered as
// "<name>.zip" of size 0.
nlohmann::json entriPapanFile(const std::vector<std::filesystem::path>& daftar);

// Used only by the service's loop task. `w` and `tempelTerakhir` must outlive it.
class PantauPapan {
 public:
  // Reads the clipboard's change count; the first look comes `jeda` after `mulai`. Texts up to
  // `batasTeks` bytes are sent. Without a clipboard (no windows) the watch does nothing, and the
  // log says so once per process.
  PantauPapan(Penulis& w, const TeksAtom& tempelTerakhir, std::chrono::nanoseconds jeda,
              std::chrono::steady_clock::time_point mulai, std::size_t batasTeks = kBatasTeksPapan);

  // One step of a pass: looks at the clipboard only when more than `jeda` has passed since the
  // last look, and sends a notice when it changed.
  void langkah(std::chrono::steady_clock::time_point kini);

 private:
  Penulis& w_;
  const TeksAtom& tempelTerakhir_;
  std::chrono::nanoseconds jeda_;
  std::size_t batasTeks_;
  std::chrono::steady_clock::time_point terakhir_;
  std::int64_t nomor_;
  bool ada_;
};

}  // namespace kavra

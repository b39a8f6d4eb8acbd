#pragma once
// BagiPapan: what the host shares in one session. The clipboard watch announces the copied
// files to the viewer ("papan_file"); only those paths, and what lies inside the announced
// folders, may be fetched. Safe from any task.
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "dasar/galat.h"

namespace kavra {

class BagiPapan {
 public:
  // Records the "path" of every entry of a "papan_file" notice (its JSON text, as the screen
  // service sends it); any other text is ignored. Never throws.
  void catatPemberitahuan(std::string_view teks);
  void catat(const std::string& path);

  // The real path to serve for a requested host path: an announced path itself (links
  // resolved), or a path below an announced folder whose real location stays below that
  // folder's real location. A relative path, one with a ".." element, anything else: the
  // error kTidakDitawarkan; an allowed path that is gone: kTidakDitemukan.
  Hasil<std::filesystem::path> izinkan(const std::string& diminta) const;

 private:
  mutable std::mutex mu_;
  std::set<std::string> jalur_;  // announced paths, lexically normal
};

}  // namespace kavra

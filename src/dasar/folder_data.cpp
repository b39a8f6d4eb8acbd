/*
 * Picks the data folder from the first non-empty environment variable in a fixed order. It creates
 * the folder and any missing parents before returning the path.
 */
#include "dasar/folder_data.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "dasar/lingkungan.h"

namespace kavra {
namespace {

std::string gabung(const std::string& a, const char* b) {
  return (std::filesystem::path(a) / b).string();
}

std::string pilihFolder() {
  // An empty variable counts as unset, so each branch falls through to the next. REMOTE_KAVRA_DATA
  // is used as given; the others get a subfolder appended.
  if (auto d = env("REMOTE_KAVRA_DATA"); !d.empty()) return d;
  if (auto d = env("LOCALAPPDATA"); !d.empty()) return gabung(d, "DizoreRazaz");
  if (auto d = env("APPDATA"); !d.empty()) return gabung(d, "DizoreRazaz");
  if (auto d = env("HOME"); !d.empty()) return gabung(d, ".remote-kavra");
  auto tmp = env("TMPDIR");
  return gabung(tmp.empty() ? "/tmp" : tmp, ".remote-kavra");
}

// mkdir -p with mode 0700 for every folder it creates.
void buatFolder(const std::filesystem::path& p) {
  if (p.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return;
  // Parents are created first by recursion, which stops at an existing directory. The
  // parent_path() != p test stops it at "/", whose parent is itself.
  if (p.has_parent_path() && p.parent_path() != p) buatFolder(p.parent_path());
  ::mkdir(p.c_str(), 0700);
}

}  // namespace

std::string folderData() {
  std::string f = pilihFolder();
  buatFolder(std::filesystem::path(f));
  return f;
}

}  // namespace kavra

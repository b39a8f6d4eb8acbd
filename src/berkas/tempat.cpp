/*
 * Resolves the local folders used by file transfer. Each function returns the override from
 * PengaturanBerkas when it is set; otherwise it builds a path from XDG environment variables or
 * the user-dirs.dirs file, falling back to HOME, or to /tmp when HOME is empty. siapkanAreaTempel
 * also creates the paste area and prunes its old sub-folders. buatFolder is the shared creator,
 * and it treats an already existing folder as success.
 */
#include "berkas/tempat.h"

#include <fstream>
#include <system_error>

#include "dasar/lingkungan.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

// The value of `kunci` in the user's user-dirs.dirs ("$HOME" expanded, quotes removed), or
// empty when it is not there.
fs::path folderXdg(const char* kunci) {
  const std::string konfig = env("XDG_CONFIG_HOME");
  const fs::path berkas =
      (konfig.empty() ? folderRumah() / ".config" : fs::path(konfig)) / "user-dirs.dirs";
  // A missing or unreadable file simply yields no lines, so the caller falls back to its default.
  std::ifstream f(berkas);
  std::string baris;
  const std::string awalan = std::string(kunci) + "=";
  while (std::getline(f, baris)) {
    if (!baris.starts_with(awalan)) continue;
    std::string v = baris.substr(awalan.size());
    // Quotes are stripped only as a matching pair: "$HOME/Desktop" in quotes becomes
    // $HOME/Desktop, then /home/u/Desktop when HOME is /home/u.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.starts_with("$HOME")) v = folderRumah().string() + v.substr(5);
    // The first matching line decides. A relative or empty value gives the default instead of a
    // path relative to the working folder.
    if (v.empty() || v.front() != '/') return {};
    return fs::path(v);
  }
  return {};
}

}  // namespace

fs::path folderRumah() {
  const std::string h = env("HOME");
  return h.empty() ? fs::path("/tmp") : fs::path(h);
}

fs::path folderDesktop(const PengaturanBerkas& a) {
  if (!a.desktop.empty()) return a.desktop;
  fs::path p = folderXdg("XDG_DESKTOP_DIR");
  return p.empty() ? folderRumah() / "Desktop" : p;
}

fs::path areaTempel(const PengaturanBerkas& a) {
  if (!a.areaTempel.empty()) return a.areaTempel;
  const std::string cache = env("XDG_CACHE_HOME");
  const fs::path dasar = cache.empty() ? folderRumah() / ".cache" : fs::path(cache);
  return dasar / "DizoreRazaz" / "RuzirOdivar-tempel";
}

Hasil<fs::path> siapkanAreaTempel(const PengaturanBerkas& a) {
  const fs::path area = areaTempel(a);
  if (auto r = buatFolder(area); !r) return gagal(r.error());
  std::error_code ec;
  fs::directory_iterator it(area, ec);
  // The area exists by this point, so a listing failure still returns it and only the cleanup is
  // skipped.
  if (ec) return area;
  const auto batas = fs::file_time_type::clock::now() - a.umurTempel;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code e2;
    // Plain files and links are never removed; only real sub-folders are aged.
    if (!it->is_directory(e2) || it->is_symlink(e2)) continue;
    const auto waktu = it->last_write_time(e2);
    // Age is measured by the sub-folder's own modification time, and a sub-folder whose time
    // cannot be read is kept.
    if (!e2 && waktu < batas) fs::remove_all(it->path(), e2);
  }
  return area;
}

fs::path folderUnduhRemote(const PengaturanBerkas& a) {
  if (!a.unduh.empty()) return a.unduh;
  fs::path p = folderXdg("XDG_DOWNLOAD_DIR");
  return (p.empty() ? folderRumah() / "Downloads" : p) / "Vevize Kavra";
}

fs::path folderSementara(const PengaturanBerkas& a) {
  if (!a.sementara.empty()) return a.sementara;
  const std::string t = env("TMPDIR");
  return t.empty() ? fs::path("/tmp") : fs::path(t);
}

std::int64_t nanoUnix() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Hasil<void> buatFolder(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) return gagal(ec.message());
  // Confirms the result really is a folder; a path that already exists as a plain file must fail
  // here.
  if (!fs::is_directory(p, ec))
    return gagal(std::make_error_code(std::errc::not_a_directory).message());
  return {};
}

}  // namespace kavra

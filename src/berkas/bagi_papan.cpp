/*
 * Remembers the paths the host announced in its file-clipboard notices and decides whether a
 * requested path may be served. Announced paths are normalised and stored under mu_, up to
 * kMaksJalur of them. izinkan accepts a path that was announced exactly, or one inside an
 * announced folder. In both cases it checks the path again after symlinks are resolved.
 */
#include "berkas/bagi_papan.h"

#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "berkas/teks_file.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

// Announced paths kept per session; a clipboard that never stops changing cannot grow it
// without bound.
constexpr std::size_t kMaksJalur = 100000;

// The path lexically normal without a trailing "/", or empty when it is relative or has a ".."
// element.
std::string normal(const std::string& p) {
  // Relative paths and any ".." element are refused before normalising, so "/a/b/../c" is rejected
  // rather than turned into "/a/c".
  if (p.empty() || p.front() != '/') return {};
  for (const auto& e : fs::path(p)) {
    if (e == "..") return {};
  }
  // Trailing slashes are then removed so that "/a/b/" and "/a/b" compare equal, while the root "/"
  // is kept.
  std::string n = fs::path(p).lexically_normal().string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n;
}

// True only for a strict descendant: "/a/bc" is not inside "/a" because the next character must be
// '/'. Under the root, every path except "/" counts.
bool di(const std::string& anak, const std::string& induk) {
  return induk == "/"
             ? anak.size() > 1
             : anak.size() > induk.size() && anak.starts_with(induk) && anak[induk.size()] == '/';
}

}  // namespace

void BagiPapan::catatPemberitahuan(std::string_view teks) {
  // A substring test skips parsing texts that cannot be a file-clipboard notice. Parsing with
  // exceptions off yields a discarded value on invalid JSON, which fails is_object.
  if (teks.find("papan_file") == std::string_view::npos) return;
  auto j = nlohmann::json::parse(teks, nullptr, false);
  if (!j.is_object() || j.value("jenis", nlohmann::json()) != "papan_file") return;
  auto d = j.find("daftar");
  if (d == j.end() || !d->is_array()) return;
  for (const auto& e : *d) {
    if (!e.is_object()) continue;
    auto p = e.find("path");
    if (p != e.end() && p->is_string()) catat(p->get<std::string>());
  }
}

void BagiPapan::catat(const std::string& path) {
  std::string n = normal(path);
  if (n.empty()) return;
  std::lock_guard k(mu_);
  // Once the cap is reached, new paths are ignored and the stored ones stay.
  if (jalur_.size() < kMaksJalur) jalur_.insert(std::move(n));
}

Hasil<fs::path> BagiPapan::izinkan(const std::string& diminta) const {
  const std::string n = normal(diminta);
  if (n.empty()) return gagal(kTidakDitawarkan);
  std::vector<std::string> induk;
  bool sama = false;
  {
    std::lock_guard k(mu_);
    // Matching parent folders are copied out so that the filesystem calls below run without
    // holding mu_.
    sama = jalur_.contains(n);
    if (!sama) {
      for (const auto& a : jalur_) {
        if (di(n, a)) induk.push_back(a);
      }
    }
  }
  std::error_code ec;
  if (sama) {
    // canonical resolves symlinks and fails when the path does not exist; that failure is reported
    // as not found.
    fs::path nyata = fs::canonical(n, ec);
    if (ec) return gagal(kTidakDitemukan);
    return nyata;
  }
  if (induk.empty()) return gagal(kTidakDitawarkan);
  const fs::path nyata = fs::canonical(n, ec);
  if (ec) return gagal(kTidakDitemukan);
  // The resolved request must also lie inside a resolved announced folder, so a symlink in that
  // folder pointing elsewhere is refused.
  for (const auto& a : induk) {
    std::error_code e2;
    const fs::path akar = fs::canonical(a, e2);
    if (!e2 && di(nyata.string(), akar.string())) return nyata;
  }
  return gagal(kTidakDitawarkan);
}

}  // namespace kavra

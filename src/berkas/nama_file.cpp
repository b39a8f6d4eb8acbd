/*
 * Cleans names received from the peer and picks free local paths. namaPeerBersih walks a name one
 * UTF-8 sequence at a time and drops control and direction characters. namaAmanTuan and
 * namaUnduhAman both cut a name to its last path element and both use namaPeerBersih, but in
 * different orders. pathUnikLokal numbers a name until no entry of that name exists.
 */
#include "berkas/nama_file.h"

#include <string>
#include <system_error>

#include "dasar/format.h"
#include "dasar/teks.h"

namespace kavra {

std::string namaPeerBersih(std::string_view nama) {
  std::string n;
  n.reserve(nama.size());
  for (std::size_t i = 0; i < nama.size();) {
    const std::size_t lebar = panjangUtf8(nama.substr(i));
    if (lebar == 0) {
      n += nama[i++];  // a name need not be UTF-8: a stray byte stays
      continue;
    }
    const std::string_view urutan = nama.substr(i, lebar);
    i += lebar;
    const char32_t c = kodeTitikUtf8(urutan);
    // Besides the overrides, the marks that only steer direction (U+061C, U+200E, U+200F).
    const bool tanda = c == 0x061C || c == 0x200E || c == 0x200F;
    if (!kodeKendali(c) && !kodePenimpaArah(c) && !tanda) n += urutan;
  }
  return n;
}

std::string namaAmanTuan(std::string_view nama) {
  std::string n = namaPeerBersih(nama);
  // Backslashes become slashes before the cut, so "a\b\c.txt" keeps only "c.txt".
  for (char& c : n) {
    if (c == '\\') c = '/';
  }
  const auto garis = n.find_last_of('/');
  if (garis != std::string::npos) n.erase(0, garis + 1);
  if (n.empty() || n == "." || n == ".." || n == "/") return "file";
  return n;
}

// Characters below 32 are replaced before cleaning, so "a\n.kunci" becomes "a_.kunci" here, while
// namaAmanTuan drops them and gives "a.kunci".
std::string namaUnduhAman(std::string_view nama) {
  std::string n(nama);
  const auto garis = n.find_last_of('/');
  if (garis != std::string::npos) n.erase(0, garis + 1);
  for (char& c : n) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  n = namaPeerBersih(n);
  if (n.empty() || n == "." || n == "..") return "file";
  return n;
}

std::filesystem::path pathUnikLokal(const std::filesystem::path& folder, const std::string& nama) {
  const auto garis = nama.find_last_of('/');
  const auto titik = nama.find_last_of('.');
  std::string batang = nama, ekstensi;
  // A dot counts as the start of the extension only after the last "/". ".profile" gets an empty
  // stem, so its next candidate is " (1).profile".
  if (titik != std::string::npos && (garis == std::string::npos || titik > garis)) {
    batang = nama.substr(0, titik);
    ekstensi = nama.substr(titik);
  }
  std::filesystem::path calon = folder / nama;
  for (int n = 1;; ++n) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as an existing name. Any
    // error returns the candidate at once.
    const auto st = std::filesystem::symlink_status(calon, ec);
    if (ec || st.type() == std::filesystem::file_type::not_found) return calon;
    calon = folder / susunTeks("%s (%d)%s", batang, n, ekstensi);
  }
}

}  // namespace kavra

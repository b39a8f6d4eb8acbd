#include "berkas/nama_file.h"

#include <string>
#include <system_error>

#include "dasar/format.h"

namespace kavra {

std::string namaPeerBersih(std::string_view nama) {
  std::string n;
  n.reserve(nama.size());
  const auto b = [&](std::size_t i) {
    return i < nama.size() ? static_cast<unsigned char>(nama[i]) : 0u;
  };
  for (std::size_t i = 0; i < nama.size();) {
    const unsigned c = b(i);
    if (c < 32 || c == 127) {
      ++i;
    } else if (c == 0xC2 && b(i + 1) >= 0x80 && b(i + 1) <= 0x9F) {
      i += 2;  // C1 control
    } else if (c == 0xD8 && b(i + 1) == 0x9C) {
      i += 2;  // U+061C arabic letter mark
    } else if (c == 0xE2 && b(i + 1) == 0x80 &&
               (b(i + 2) == 0x8E || b(i + 2) == 0x8F || (b(i + 2) >= 0xAA && b(i + 2) <= 0xAE))) {
      i += 3;  // U+200E, U+200F, U+202A-U+202E
    } else if (c == 0xE2 && b(i + 1) == 0x81 && b(i + 2) >= 0xA6 && b(i + 2) <= 0xA9) {
      i += 3;  // U+2066-U+2069
    } else {
      n += nama[i++];
    }
  }
  return n;
}

std::string namaAmanMac(std::string_view nama) {
  std::string n = namaPeerBersih(nama);
  for (char& c : n) {
    if (c == '\\') c = '/';
  }
  const auto garis = n.find_last_of('/');
  if (garis != std::string::npos) n.erase(0, garis + 1);
  if (n.empty() || n == "." || n == ".." || n == "/") return "file";
  return n;
}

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
  if (titik != std::string::npos && (garis == std::string::npos || titik > garis)) {
    batang = nama.substr(0, titik);
    ekstensi = nama.substr(titik);
  }
  std::filesystem::path calon = folder / nama;
  for (int n = 1;; ++n) {
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(calon, ec);
    if (ec || st.type() == std::filesystem::file_type::not_found) return calon;
    calon = folder / fmtGo("%s (%d)%s", batang, n, ekstensi);
  }
}

}  // namespace kavra

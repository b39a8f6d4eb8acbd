/*
 * Collects the computer name, user name and OS name from the operating system and environment,
 * each with a fallback. infoKomputer returns them as a fresh map.
 */
#include "dasar/nama.h"

#include <unistd.h>

#include <fstream>

#include "dasar/lingkungan.h"

namespace kavra {

std::string namaKomputer() {
  char b[256] = {};
  // The buffer is zeroed and one byte is held back, so the name stays NUL-terminated even when
  // gethostname truncates it.
  if (::gethostname(b, sizeof b - 1) == 0 && b[0] != '\0') return b;
  return env("COMPUTERNAME");
}

std::string namaPengguna() {
  if (auto u = env("USERNAME"); !u.empty()) return u;
  return env("USER");
}

std::string namaOSDari(const std::string& jalurOsRelease) {
  std::ifstream f(jalurOsRelease);
  std::string baris;
  while (std::getline(f, baris)) {
    if (!baris.starts_with("VERSION_ID=")) continue;
    std::string v = baris.substr(11);
    // Removes one pair of matching quotes, for example VERSION_ID="12" gives "Linux 12". An empty
    // value lets the search go on to later lines.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      v = v.substr(1, v.size() - 2);
    }
    if (!v.empty()) return "Linux " + v;
  }
  return "Linux";
}

std::string namaOS() { return namaOSDari("/etc/os-release"); }

std::map<std::string, std::string> infoKomputer() {
  return {{"komputer", namaKomputer()}, {"pengguna", namaPengguna()}, {"os", namaOS()}};
}

}  // namespace kavra

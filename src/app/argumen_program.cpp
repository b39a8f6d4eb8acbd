/*
 * Turns the command line into one of three requests and builds the help text. uraiArgumenProgram
 * accepts either no arguments, or exactly one --help, -h or --version. teksBantuanProgram prints
 * usage, then each environment variable with its description indented beneath it, then the two
 * options.
 */
#include "app/argumen_program.h"

#include "dasar/format.h"
#include "dasar/versi.h"

namespace kavra {

Hasil<PerintahProgram> uraiArgumenProgram(std::span<const std::string> argumen) {
  if (argumen.empty()) return PerintahProgram::Jalan;
  if (argumen.size() == 1 && (argumen[0] == "--help" || argumen[0] == "-h")) {
    return PerintahProgram::Bantuan;
  }
  if (argumen.size() == 1 && argumen[0] == "--version") return PerintahProgram::Versi;
  // Reached with two or more arguments, or with one unknown argument. The first argument that is
  // not a known flag is named in the error. If every argument is a known flag, the failure is that
  // they were combined, e.g. {"--help", "--version"} or {"-h", "-h"}.
  for (const auto& a : argumen) {
    if (a != "--help" && a != "-h" && a != "--version") {
      return gagal(susunTeks("argumen tidak dikenal: %q", a));
    }
  }
  return gagal("--help dan --version tidak dipakai bersama");
}

std::string teksBantuanProgram() {
  struct Variabel {
    const char* nama;
    const char* teks;
  };
  static constexpr Variabel kVariabel[] = {
      {"REMOTE_KAVRA_RELAY",
       "comma-separated relay addresses, tried in order: https://HOST/relay-sambung,\n"
       "HOST:PORT (TLS) or tcp://HOST:PORT (plain: only to this machine unless\n"
       "REMOTE_KAVRA_RELAY_POLOS=1)"},
      {"REMOTE_KAVRA_RELAY_POLOS", "1 lets a tcp:// relay be another machine (a private network)"},
      {"REMOTE_KAVRA_DATA", "data folder (default ~/.remote-kavra); set at start: test mode too"},
      {"REMOTE_KAVRA_PLATFORM", "x11 or wayland forces the desktop backend"},
      {"REMOTE_KAVRA_UJI_IZIN", "in test mode, 1 grants every access request without asking"},
      {"REMOTE_KAVRA_UJI_HUBUNG",
       "a partner code the main window connects to about 3 s after start"},
      {"SSL_CERT_FILE, SSL_CERT_DIR", "trust roots for the relay's certificate"},
  };
  std::string t = susunTeks(
      "Usage: vevize-kavra [--help | --version]\n\n"
      "%s\n"
      "Host and viewer of the remote desktop in one program: it registers this computer at the\n"
      "relay and shows its code, and the main window connects to another computer's code.\n"
      "Settings come from the environment:\n\n",
      kVersi);
  for (const auto& v : kVariabel) {
    t += susunTeks("  %s\n", v.nama);
    std::string_view sisa = v.teks;
    // Splits each description at '\n' so every line of it gets the same six-space indent. The last
    // piece has no newline: it gets one added and ends the loop.
    for (;;) {
      auto baris = sisa.find('\n');
      t += "      " + std::string(sisa.substr(0, baris)) + "\n";
      if (baris == std::string_view::npos) break;
      sisa.remove_prefix(baris + 1);
    }
  }
  t += "\n  --help      this text\n  --version   the version\n";
  return t;
}

}  // namespace kavra

#pragma once
// The relay's command line. Every option is also read from an environment variable
// (KAVRA_RELAY_ and the option name in capitals with underscores); the command line wins.
#include <functional>
#include <span>
#include <string>

#include "dasar/galat.h"
#include "relay/pengaturan.h"

namespace kavra {

struct ArgumenRelay {
  PengaturanRelay atur;
  bool bantuan = false;  // --help was given
  bool versi = false;    // --version was given
};

// Parses `argumen` (without the program name) over the environment read through `bacaEnv`.
// Options take "--name value" or "--name=value". Errors name the option at fault.
Hasil<ArgumenRelay> uraiArgumen(std::span<const std::string> argumen,
                                const std::function<std::string(const char*)>& bacaEnv);

// The --help text: usage and every option with its variable and default.
std::string teksBantuan();

// "250ms", "5s", "2m", "1h", or a plain number of seconds.
Hasil<std::chrono::milliseconds> uraiDurasi(const std::string& teks);
// A byte count, optionally with K, KiB, M, MiB, G or GiB (all powers of 1024).
Hasil<std::size_t> uraiUkuran(const std::string& teks);

}  // namespace kavra

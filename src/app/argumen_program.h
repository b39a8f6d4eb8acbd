#pragma once
// The command line of vevize-kavra: the program takes its settings from the environment, so the
// only options are --help and --version; anything else is an error.
#include <span>
#include <string>

#include "dasar/galat.h"

namespace kavra {

enum class PerintahProgram { Jalan, Bantuan, Versi };

// What the arguments (without the program name) ask for; fails naming an unknown argument.
Hasil<PerintahProgram> uraiArgumenProgram(std::span<const std::string> argumen);

// The --help text: usage and every environment variable the program reads.
std::string teksBantuanProgram();

}  // namespace kavra

#pragma once
// The input event record a viewer sends: one JSON object per mouse, wheel or key action.
#include <cstdint>
#include <string>
#include <string_view>

#include "dasar/galat.h"

namespace kavra {

// Every key is optional (a missing key or null reads as zero, empty or false); other keys are
// ignored.
struct KejadianMac {
  std::string T;        // "t": kind
  std::int64_t X = 0;   // "x": position, or the display index of "layar"
  std::int64_t Y = 0;   // "y"
  std::int64_t B = 0;   // "b": button, 0 left, 1 middle, 2 right
  std::int64_t D = 0;   // "d": wheel amount, 120 per step, positive toward the top
  std::int64_t K = 0;   // "k": wire key code
  bool U = false;       // "u": the key event is a release
  std::int64_t ID = 0;  // "id": echoed when a file command is refused
  std::string Teks;     // "teks": text to paste
};

// Decodes one event. Fails when the text is not a JSON object or a listed key has the wrong
// type (a fraction or an out-of-range number in an integer field, a number for "u", ...).
Hasil<KejadianMac> bacaKejadianMac(std::string_view json);

}  // namespace kavra

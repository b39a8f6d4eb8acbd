#pragma once
// The input event record a viewer sends: one JSON object per mouse, wheel or key action.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dasar/galat.h"

namespace kavra {

// Every key is optional (a missing key or null reads as zero, empty or false); other keys are
// ignored.
struct KejadianTuan {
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

// The kind of the viewer's answer to the host's offer of extra box codes ("x": one bit per box
// code the viewer reads), and the "jenis" of that offer among the host's notices.
inline constexpr const char* kJenisTambahan = "layar_tambahan";
// The viewer lost a video stream and asks for a keyframe of every stream (no other keys).
inline constexpr const char* kJenisMintaKunci = "layar_kunci";

// Longest event text read: room for a pasted text ("tempel"); every other kind needs a few
// hundred bytes. Longer texts are refused before any parsing.
inline constexpr std::size_t kPanjangKejadianMaks = 1 << 20;
// Deepest nesting read; events are flat objects.
inline constexpr std::size_t kDalamKejadianMaks = 8;

// Decodes one event in a single streaming pass, building no document. Fails when the text is
// longer than kPanjangKejadianMaks, nests deeper than kDalamKejadianMaks, is not a JSON object
// (null reads as an empty event), or a listed key has the wrong type (a fraction or an
// out-of-range number in an integer field, a number for "u", ...).
Hasil<KejadianTuan> bacaKejadianTuan(std::string_view json);

// The same with only "t" and "id" read and type-checked (the other fields stay empty): enough to
// route an event without judging the fields its handler reads.
Hasil<KejadianTuan> bacaKepalaKejadian(std::string_view json);

}  // namespace kavra

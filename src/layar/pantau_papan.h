#pragma once
// The host clipboard watch of the screen service's loop. For now it only keeps its timing and
// the clipboard's change count; it sends no notices yet.
#include <chrono>
#include <cstdint>

#include "dasar/atom.h"
#include "protokol/penulis.h"

namespace kavra {

// Used only by the service's loop task. `w` and `tempelTerakhir` must outlive it.
class PantauPapan {
 public:
  // Reads the clipboard's change count; the first look comes `jeda` after `mulai`.
  PantauPapan(Penulis& w, const TeksAtom& tempelTerakhir, std::chrono::nanoseconds jeda,
              std::chrono::steady_clock::time_point mulai);

  // One step of a pass: looks at the clipboard only when more than `jeda` has passed since the
  // last look.
  void langkah(std::chrono::steady_clock::time_point kini);

 private:
  Penulis& w_;
  const TeksAtom& tempelTerakhir_;
  std::chrono::nanoseconds jeda_;
  std::chrono::steady_clock::time_point terakhir_;
  std::int64_t nomor_;
};

}  // namespace kavra

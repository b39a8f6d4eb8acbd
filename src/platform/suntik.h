#pragma once
// Injection state and settings shared by every session of the process. The rules themselves run
// inside the kv_* injection operations (platform.h).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/papan_teks.h"
#include "platform/platform_asli.h"

namespace kavra {

struct PengaturanSuntik {
  // Seconds of a monotonic clock, read for click counting; steady_clock when empty.
  std::function<double()> jam;
  double batasKlikDetik = 0.45;  // presses closer than this may count as one multi-click
  double jarakKlik = 5;          // ... when they differ by less than this in x and in y
  std::chrono::microseconds jedaTempel{60'000};  // clipboard change to paste keystroke
  // Largest "tempel" text (UTF-8 bytes, after cleaning) put on the clipboard and pasted.
  std::size_t batasTeksTempel = kBatasTeksPapan;
};

// Replaces the settings (tests shorten the pause and install a clock).
void aturPengaturanSuntik(PengaturanSuntik p);
// The "tempel" size limit in force.
std::size_t batasTeksTempel();

// A copy of the injection state, read under the injection lock.
struct KeadaanSuntik {
  std::uint64_t mask = 0;
  int tombolDitahan = -1;
  int tombolTekanTerakhir = -1;
  int jumlahKlik = 1;
  BatasLayar batas;
  std::vector<int> kunciTurun;  // wire codes pressed through kv_tombol and not released, sorted
  unsigned tombolTurun = 0;     // bit b: wire button b pressed through kv_mouse and not released
};
KeadaanSuntik keadaanSuntik();

// Releases every key and button pressed through kv_tombol and kv_mouse and not released since:
// keys other than modifiers first, then modifiers (clearing their mask bits), then buttons at
// the pointer's present position. Click counting and the display bounds stay as they are. Called
// when a session ends, whatever the reason, so nothing stays held for the local user.
void lepasSemuaDitekan();

// Records the captured display's bounds (capture start does this itself).
void aturBatasLayar(BatasLayar b);

// Puts the state back to its initial values; for tests only, sessions never reset it.
void aturUlangSuntik();

}  // namespace kavra

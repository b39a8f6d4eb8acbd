#pragma once
// The screen service's reader task: takes acknowledgements, quality options and input events from
// the local link and hands them to the loop.
#include <atomic>
#include <chrono>
#include <cstdint>

#include "dasar/atom.h"
#include "layar/sinyal_layar.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"

namespace kavra {

// What the reader shares with the loop; every value is replaced atomically.
struct BersamaLayar {
  SinyalLayar sinyal;
  // Display the viewer asked for; any value outside the display list means the main display.
  std::atomic<std::int32_t> pilihLayar{-2};
  // Unix time in nanoseconds until which input counts as active.
  AngkaAtom batasMasukan{0};
  // Last text pasted from the viewer.
  TeksAtom tempelTerakhir;
};

// Reads messages until a read fails, then closes the done signal. "ack" puts an
// acknowledgement, "opsi" parses the option and wakes the loop, "input" goes to the input
// dispatch (file commands are refused through `w`); other kinds are ignored. Runs on the reader
// task; never throws.
void bacaLayar(Pembaca& r, Penulis& w, BersamaLayar& b, std::chrono::nanoseconds masukanAktif);

// Handles one received message as above; exposed for the reader and its tests.
void tanganiPesanLayar(const Pesan& p, Penulis& w, BersamaLayar& b,
                       std::chrono::nanoseconds masukanAktif);

}  // namespace kavra

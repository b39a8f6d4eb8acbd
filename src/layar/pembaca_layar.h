#pragma once
// The screen service's reader task and its injecting task. The reader takes acknowledgements,
// quality options and input events from the local link; acknowledgements go to the loop at
// once, input events are decoded once and queued for the injecting task, so a burst of input
// never holds acknowledgements (and with them the frames) back.
#include <atomic>
#include <chrono>
#include <cstdint>

#include "dasar/atom.h"
#include "kodek/mutu.h"
#include "layar/antrian_masukan.h"
#include "layar/sinyal_layar.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"

namespace kavra {

// What the reader shares with the loop and the injecting task; every value is replaced
// atomically.
struct BersamaLayar {
  SinyalLayar sinyal;
  // The quality option: parsed from the start option by the loop, from "opsi" by the reader.
  OpsiMutu opsi;
  // Display the viewer asked for; any value outside the display list means the main display.
  std::atomic<std::int32_t> pilihLayar{-2};
  // Unix time in nanoseconds until which input counts as active.
  AngkaAtom batasMasukan{0};
  // Last text pasted from the viewer.
  TeksAtom tempelTerakhir;
  // Box codes the viewer said it reads (bit n for code n), and how many such answers came; the
  // loop reads the count first, so a new count always comes with its answer.
  std::atomic<std::uint32_t> kodeTambahan{0};
  std::atomic<std::uint32_t> jawabTambahan{0};
  // Keyframe requests from the viewer so far; the loop compares it with the count it saw.
  std::atomic<std::uint32_t> mintaKunci{0};
  // Decoded events waiting for injection.
  AntrianMasukan masukan;
};

// Reads messages until a read fails, then closes the done signal and the input queue. "ack"
// puts an acknowledgement, "opsi" parses the option and wakes the loop, "input" is decoded:
// file commands are refused through `w`, a display choice is stored, every other event is
// queued for suntikLayar; other kinds are ignored. Runs on the reader task; never throws.
void bacaLayar(Pembaca& r, Penulis& w, BersamaLayar& b);

// Handles one received message as above; exposed for the reader and its tests.
void tanganiPesanLayar(const Pesan& p, Penulis& w, BersamaLayar& b);

// Injects the queued events in order until the input queue is closed; after each, sets the
// input-active deadline to now + `masukanAktif` and wakes the loop. Runs on the injecting task.
void suntikLayar(BersamaLayar& b, std::chrono::nanoseconds masukanAktif);

}  // namespace kavra

#pragma once
// The signals between the screen service's reader task and its loop: the done signal, the
// acknowledgement queue and the coalescing wake queue.
#include <chrono>

#include "dasar/antrian.h"

namespace kavra {

// Element of the acknowledgement and wake queues; the value carries nothing.
using Tanda = char;

struct SinyalLayar {
  // Done signal: never holds an element; the reader closes it when it ends.
  Antrian<Tanda> selesai{0};
  // One element per "ack"; full means the acknowledgement is dropped.
  Antrian<Tanda> ack{16};
  // One pending wake at most; further wakes coalesce into it.
  Antrian<Tanda> bangun{1};

  // Puts a wake unless one is pending. Never blocks.
  void bangunkan() { bangun.taruh(Tanda{}); }
  // Closes the done signal, then both queues, so that every wait of the loop returns at once.
  // Safe from any task and more than once.
  void tutup() {
    selesai.tutup();
    ack.tutup();
    bangun.tutup();
  }
};

// Waits for the first of: `lama` elapsing, a pending wake on `bangun` (when given; taking it
// consumes it) and the done signal. Returns true only when the done signal is closed. The done
// signal must be closed through SinyalLayar::tutup (or with `bangun` closed too) for a wait on
// `bangun` to see it. Runs on the caller's task; holds no timer after it returns.
bool tungguTuan(Antrian<Tanda>& selesai, Antrian<Tanda>* bangun, std::chrono::nanoseconds lama);

}  // namespace kavra

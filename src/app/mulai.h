#pragma once
// Start-up of vevize-kavra: data folder, log, start line, UI hook, host loop, then the main
// thread's event loop.
#include <functional>

namespace kavra {

struct LangkahMulai {
  // Runs once the log is open and the start line written, before any background task (installs
  // the desktop backend).
  std::function<void()> siapkan;
  // Started as a background task after the log is open (the host registration loop).
  std::function<void()> jalankanTuan;
  // Runs on the main thread until the application ends; returns the exit code.
  std::function<int()> jalankanLoop;
  // The hook the host agent calls when its displayed state changes.
  std::function<void()> kirimUtama;
};

// Runs the start-up steps in order and returns the exit code of the event loop.
int mulaiProgram(const LangkahMulai& langkah);

// The event loop used until the desktop shell exists: waits for SIGINT or SIGTERM, returns 0.
int tungguSinyal();

}  // namespace kavra

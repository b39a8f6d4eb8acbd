#pragma once
// Settings of the window logic: every wait has the product's value as its default, so tests run
// the same paths in milliseconds.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "dasar/galat.h"
#include "penonton/pengaturan_penonton.h"

namespace kavra {

class Penonton;

struct PengaturanUI {
  // The test hook's delay before it connects (REMOTE_KAVRA_UJI_HUBUNG).
  std::chrono::milliseconds tundaUjiHubung{3000};
  // The pause after stopping the sessions on quit, so the notices reach the viewers.
  std::chrono::milliseconds tundaKeluar{300};
  // How long a viewer window waits for the host to confirm a disconnect before it closes anyway.
  std::chrono::milliseconds tundaPutus{3000};
  // How long a warning replaces a viewer window's information line.
  std::chrono::milliseconds lamaPeringatan{12000};
  // Settings of the viewer sessions the connect flow opens.
  PengaturanPenonton penonton;
  // Ends the application once quitting has stopped the sessions (the shell's event loop; nothing
  // by default).
  std::function<void()> keluar;
};

// Replaces the settings (at start, or in tests before any window opens). Any thread.
void aturPengaturanUI(PengaturanUI atur);
// A copy of the settings in force.
PengaturanUI pengaturanUI();

}  // namespace kavra

#pragma once
// The application shell: the Qt application, the main window, the one-second tick and the
// closing rules. Start-up hands it the main thread last.
#include <functional>
#include <mutex>
#include <string>

#include "ui/qt/aksi_layar.h"
#include "ui/qt/kv_utama.h"

namespace kavra {

// What the shell calls in the logic.
struct BagianApp {
  AksiUtama utama;              // the main view's buttons and field
  AksiLayar layar;              // the viewer windows'
  std::function<void()> siap;   // the launch finished
  std::function<void()> tik;    // every second
  std::function<void()> tutup;  // the user closed the main window
};

// Ends the event loop of kv_app_jalan from any thread (the signal-waiting thread too). Asked
// before the loop runs, the loop ends as soon as it starts. Outlives the loop and every caller.
class HentiApp {
 public:
  void henti();

 private:
  friend int kv_app_jalan(int& argc, char** argv, BagianApp bagian, HentiApp& henti);
  std::mutex mu_;
  bool jalan_ = false;
  bool diminta_ = false;
};

// Builds the application (font, UI seam, clipboard, main window, menus, tick) and runs its event
// loop on the calling thread, which must be the main thread. Returns the exit code when the
// loop ends: the menu's quit, the main window's orderly close (through PengaturanUI::keluar,
// set here to `henti`), or `henti`. Needs a display (see bisaJendela); without one Qt ends the
// process.
int kv_app_jalan(int& argc, char** argv, BagianApp bagian, HentiApp& henti);

// Whether windows can be shown: QT_QPA_PLATFORM names a platform other than xcb, or the X
// display is reachable (`xTerjangkau`, found by the caller). Otherwise false with the reason in
// plain words in `sebab`.
bool bisaJendela(bool xTerjangkau, const std::string& sebabX, std::string& sebab);

}  // namespace kavra

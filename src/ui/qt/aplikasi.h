#pragma once
// The application shell: the Qt application, the main window, the one-second tick and the
// closing rules. Start-up hands it the main thread last.
#include <string>

namespace kavra {

// Builds the application (font, UI seam, clipboard, main window, menus, tick) and runs its event
// loop on the calling thread, which must be the main thread. Returns the exit code when the
// loop ends: the menu's quit, the main window's orderly close, or kv_app_henti. Needs a display
// (see bisaJendela); without one Qt ends the process.
int kv_app_jalan(int& argc, char** argv);

// Asks the event loop to end. Any thread (the signal-waiting thread too); asked before the loop
// runs, the loop ends as soon as it starts.
void kv_app_henti();

// Whether windows can be shown: QT_QPA_PLATFORM names a platform other than xcb, or the X
// display is reachable (`xTerjangkau`, found by the caller). Otherwise false with the reason in
// plain words in `sebab`.
bool bisaJendela(bool xTerjangkau, const std::string& sebabX, std::string& sebab);

}  // namespace kavra

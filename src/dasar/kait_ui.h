#pragma once
// The UI-update hook: called by the host agent whenever what it shows has changed. It does
// nothing until start-up installs the main window's refresh.
#include <functional>

namespace kavra {

void aturKaitUI(std::function<void()> f);
// Calls the installed hook on the calling thread. Safe from any thread.
void panggilKaitUI();

}  // namespace kavra

#pragma once
// Native window operations the host agent calls without depending on the window code. Each does
// nothing until the window shell installs its implementation.
#include <functional>

namespace kavra {

// Raises the main window above all others and asks for attention (1), or returns it to its normal
// level (0). Safe from any thread; the implementation queues the work onto the UI thread.
void kv_utama_depan(int naik);

// Installs the implementation of kv_utama_depan; an empty function restores the no-op.
void aturUtamaDepan(std::function<void(int)> f);

}  // namespace kavra

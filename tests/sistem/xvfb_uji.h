#pragma once
// A private Xvfb for one test program: started on a free display found through -displayfd,
// killed when the program ends.
#include <string>

namespace kavra {

// The display name (":N") of this process's Xvfb, started on first use (1280 × 800, 24-bit).
// Fails the calling test with a clear message, returning "", when Xvfb cannot be started.
std::string tampilanUji();

}  // namespace kavra

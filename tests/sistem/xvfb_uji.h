#pragma once
// The shared Xvfb of a system test program (the class itself is in the test helper library).
#include <string>

#include "bantu/xvfb_uji.h"

namespace kavra {

// The display name (":N") of this process's shared Xvfb, started on first use (1280 × 800,
// 24-bit). Fails the calling test with a clear message, returning "", when Xvfb cannot be
// started.
std::string tampilanUji();

}  // namespace kavra

#pragma once
// Reading the process environment and the process-wide flags set at start.
#include <string>

namespace kavra {

// The value of an environment variable, or an empty text when it is unset.
std::string env(const char* nama);

// True when REMOTE_KAVRA_DATA was non-empty when the process started.
bool modeUji();
// Overrides the test-mode flag (tests only).
void aturModeUji(bool nyala);

}  // namespace kavra

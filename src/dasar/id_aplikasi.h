#pragma once
// The application ID: "KAVR!" followed by the 20 lower-case hexadecimal digits kept in id.txt of
// the data folder. The same for the host and the viewer role.
#include <string>
#include <string_view>

namespace kavra {

// True when `t` is exactly 20 characters of 0-9 and a-f.
bool polaIdAplikasi(std::string_view t);

// Reads id.txt anew on every call; a missing or malformed file is replaced by a fresh random ID
// (mode 0600). A write failure is ignored: the fresh ID is still returned. Thread-safe.
std::string idAplikasi();

}  // namespace kavra

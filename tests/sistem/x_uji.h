#pragma once
// Small X requests for system tests that drive whole programs: read a display's pixels and ask
// a window to close the way a window manager would.
#include <cstdint>
#include <string>
#include <vector>

namespace kavra {

struct LayarX {
  int lebar = 0, tinggi = 0;
  std::vector<std::uint8_t> bgra;  // rows top to bottom, 4 bytes a pixel, fourth byte 255
};

// The whole root window of `tampilan` (":N"); empty on failure.
LayarX ambilLayarX(const std::string& tampilan);

struct GeometriX {
  int x = 0, y = 0, w = 0, h = 0;
};

// The first visible window on `tampilan` whose name matches `pola` (found with xdotool): its id
// and geometry.
bool cariJendelaX(const std::string& tampilan, const std::string& pola, std::uint32_t& id,
                  GeometriX& g);

// Sends WM_DELETE_WINDOW to `jendela` on `tampilan`, as a window manager's close button does.
bool mintaTutupX(const std::string& tampilan, std::uint32_t jendela);

}  // namespace kavra

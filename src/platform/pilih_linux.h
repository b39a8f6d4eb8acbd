#pragma once
// Which Linux desktop backend a process uses: decided once at start from the session's
// environment, or forced by a setting.
#include <string>
#include <string_view>

namespace kavra {

enum class BackendLinux { X11, Wayland };

struct PilihanBackend {
  BackendLinux backend = BackendLinux::X11;
  std::string alasan;  // why, for the log
};

// `paksa` is the setting (REMOTE_KAVRA_PLATFORM: "x11" or "wayland"; anything else is ignored
// with a word in the reason); then XDG_SESSION_TYPE when it names x11 or wayland; then a set
// WAYLAND_DISPLAY means Wayland; else X11.
PilihanBackend pilihBackendLinux(std::string_view paksa, std::string_view jenisSesi,
                                 std::string_view waylandDisplay);

}  // namespace kavra

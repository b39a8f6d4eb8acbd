/*
 * Chooses between the X11 and Wayland backends and builds the reason text for the log. The forced
 * setting wins, then the session type, then whether a Wayland display is set.
 */
#include "platform/pilih_linux.h"

namespace kavra {

PilihanBackend pilihBackendLinux(std::string_view paksa, std::string_view jenisSesi,
                                 std::string_view waylandDisplay) {
  std::string catatan;
  if (paksa == "x11") return {BackendLinux::X11, "dipaksa REMOTE_KAVRA_PLATFORM=x11"};
  if (paksa == "wayland") return {BackendLinux::Wayland, "dipaksa REMOTE_KAVRA_PLATFORM=wayland"};
  // An unrecognised forced value does not decide anything: it only adds a prefix to the reason,
  // and the choice falls through to the session checks.
  if (!paksa.empty()) {
    catatan = "REMOTE_KAVRA_PLATFORM=" + std::string(paksa) + " tidak dikenal; ";
  }
  if (jenisSesi == "wayland") return {BackendLinux::Wayland, catatan + "XDG_SESSION_TYPE=wayland"};
  if (jenisSesi == "x11") return {BackendLinux::X11, catatan + "XDG_SESSION_TYPE=x11"};
  // This is reached only when the session type is neither x11 nor wayland, so an explicit x11
  // session stays on X11 even when a Wayland display is present.
  if (!waylandDisplay.empty()) {
    return {BackendLinux::Wayland, catatan + "WAYLAND_DISPLAY=" + std::string(waylandDisplay)};
  }
  return {BackendLinux::X11, catatan + "bukan sesi Wayland"};
}

}  // namespace kavra

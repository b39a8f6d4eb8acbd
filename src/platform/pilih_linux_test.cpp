#include "platform/pilih_linux.h"

#include <gtest/gtest.h>

#include "platform/peta_kunci_linux.h"

namespace kavra {
namespace {

TEST(PilihBackendLinux, SettingThenSessionTypeThenWaylandDisplay) {
  struct Kasus {
    const char* paksa;
    const char* sesi;
    const char* wayland;
    BackendLinux harap;
    const char* alasan;
  };
  const Kasus kasus[] = {
      {"", "", "", BackendLinux::X11, "bukan sesi Wayland"},
      {"", "wayland", "", BackendLinux::Wayland, "XDG_SESSION_TYPE=wayland"},
      {"", "", "wayland-0", BackendLinux::Wayland, "WAYLAND_DISPLAY=wayland-0"},
      // An X11 session that also shows a Wayland socket (a nested compositor) stays on X11.
      {"", "x11", "wayland-0", BackendLinux::X11, "XDG_SESSION_TYPE=x11"},
      {"", "tty", "", BackendLinux::X11, "bukan sesi Wayland"},
      {"x11", "wayland", "wayland-0", BackendLinux::X11, "dipaksa REMOTE_KAVRA_PLATFORM=x11"},
      {"wayland", "x11", "", BackendLinux::Wayland, "dipaksa REMOTE_KAVRA_PLATFORM=wayland"},
      {"mac", "", "w", BackendLinux::Wayland,
       "REMOTE_KAVRA_PLATFORM=mac tidak dikenal; WAYLAND_DISPLAY=w"},
  };
  for (const auto& k : kasus) {
    const auto p = pilihBackendLinux(k.paksa, k.sesi, k.wayland);
    EXPECT_EQ(p.backend, k.harap) << k.paksa << "/" << k.sesi << "/" << k.wayland;
    EXPECT_EQ(p.alasan, k.alasan);
  }
}

// Every key the keysym table types also has a key position, for hosts that refuse keysyms.
TEST(PetaKunciLinux, SetiapKeysymPunyaKodeEvdev) {
  for (int w = 0; w < 256; ++w) {
    EXPECT_EQ(keysymDariWire(w) != 0, kodeEvdevDariWire(w) != 0) << "wire " << w;
  }
  EXPECT_EQ(kodeEvdevDariWire(65), 30);   // A
  EXPECT_EQ(kodeEvdevDariWire(48), 11);   // 0
  EXPECT_EQ(kodeEvdevDariWire(112), 59);  // F1
}

}  // namespace
}  // namespace kavra

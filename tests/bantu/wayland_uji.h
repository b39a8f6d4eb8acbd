#pragma once
// A private headless Wayland desktop for tests: its own session bus, PipeWire and WirePlumber, the
// compositor with virtual monitors side by side, and the real desktop portal service forwarding
// ScreenCast and RemoteDesktop to a test backend that answers without a dialog and drives the
// compositor's own remote-desktop API. Everything lives in a temporary folder (HOME and
// XDG_RUNTIME_DIR) and is killed, process groups included, when the object goes; children also
// die with the test process. Each program's output is in a log in the folder (kept when
// KAVRA_UJI_SIMPAN_WAYLAND=1).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kavra {

class ProsesUji;

// How the test backend answers the next Start.
enum class JawabanPortal {
  Setuju,        // grants the screen and the devices the client asked for
  TanpaKendali,  // grants the screen only (devices 0): a view-only session
  Tolak,         // response 2
  Batal,         // response 1
};

struct PengaturanWaylandUji {
  std::vector<std::string> monitor{"1280x720"};  // "WxH" each, placed left to right
  // The RemoteDesktop version the portal reports. 1: the installed portal service (Debian 12's
  // 1.16), which reports 1 whatever its backend says and drops persist_mode and restore_token on
  // remote-desktop sessions. 2: the test backend stands in for the service too, with
  // persist_mode and restore_token on SelectDevices; its Start returns a single-use
  // restore_token, and an unknown token is logged as rejected ("token_ditolak") and answered
  // anew as if asked.
  int versiRemoteDesktop = 1;
  std::chrono::milliseconds batas{20000};  // for the whole start
};

class WaylandUji {
 public:
  // Starts everything and waits (bounded polls) until each part is ready.
  explicit WaylandUji(const PengaturanWaylandUji& atur);
  explicit WaylandUji(const std::vector<std::string>& monitor = {"1280x720"});
  ~WaylandUji();
  WaylandUji(const WaylandUji&) = delete;
  WaylandUji& operator=(const WaylandUji&) = delete;

  // Whether everything started; if not, sebab() says why and tidakTerpasang() whether it was
  // because a program is missing (a test then skips; any other failure is a fault).
  bool siap() const { return siap_; }
  const std::string& sebab() const { return sebab_; }
  bool tidakTerpasang() const { return tidakTerpasang_; }

  // NAME=value entries for child programs (ProsesUji): the session bus, runtime folder, HOME,
  // the Wayland display, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP,
  // QT_QPA_PLATFORM=wayland, and "-DISPLAY" (unset: no X server is reachable).
  std::vector<std::string> env() const;
  // The same in this process (for in-process portal clients that read the environment).
  void pasangEnv() const;

  const std::filesystem::path& folder() const { return folder_; }
  const std::string& alamatBus() const { return alamatBus_; }
  const std::string& namaWayland() const { return namaWayland_; }
  const std::string& namaDesktop() const { return namaDesktop_; }

  // The backend's answer from the next Start on.
  void aturJawaban(JawabanPortal j);
  // Makes the compositor end every running screen-cast and remote-desktop session, as the
  // desktop's "stop sharing" does; the portal then emits Session.Closed. Returns how many, -1 on
  // failure.
  int tutupSesi();
  // Kills PipeWire (SIGKILL, as a crash).
  void hentiPipeWire();

  // The backend's log: one object per call, with "metode" (CreateSession, SelectDevices,
  // SelectSources, Start, Close, Closed, TutupSemua) and the options the client passed (types,
  // multiple, cursor_mode, persist_mode, restore_token ...); a Start has "respons", "jawaban",
  // "token_ditolak" and, when granted, "hasil" (the results given to the portal).
  std::vector<nlohmann::json> panggilan(const std::string& metode = "") const;
  int jumlahSesiDibuat() const;
  int jumlahSesiDimulai() const;  // Starts answered with response 0
  // The last call of `metode`, if any.
  std::optional<nlohmann::json> terakhir(const std::string& metode) const;

 private:
  bool mulai(const PengaturanWaylandUji& atur);
  // Waits until every name in `nama` is owned on the bus; fails early when a program ended.
  bool tungguNama(const std::vector<std::string>& nama,
                  std::chrono::steady_clock::time_point akhir);
  bool gagal(const std::string& teks, const std::string& log = "");
  std::vector<std::string> envBus() const;
  void tulisKendali(const std::string& nama, const std::string& isi) const;

  bool siap_ = false, tidakTerpasang_ = false;
  std::string sebab_;
  std::filesystem::path folder_;
  std::string alamatBus_, namaWayland_, namaDesktop_, namaBackend_;
  struct Anak {
    std::unique_ptr<ProsesUji> proses;
    std::string log;  // its output file in folder_
  };
  std::vector<Anak> proses_;  // in start order
  ProsesUji* pipewire_ = nullptr;
};

// The test window program (tests/bantu/jendela_wayland_uji.cpp) run on a WaylandUji desktop; its
// event lines are read from its output file.
class JendelaWaylandUji {
 public:
  // Starts the window on `w` (only on screen `layar` when >= 0) and waits up to `batas` for
  // "siap". siap() tells whether it came.
  explicit JendelaWaylandUji(const WaylandUji& w, int layar = -1,
                             std::chrono::milliseconds batas = std::chrono::seconds(10));
  ~JendelaWaylandUji();
  bool siap() const { return siap_; }
  // Every line written so far.
  std::vector<std::string> baris() const;
  // Waits for a line starting with `awalan` after the first `mulaiDari` lines; returns it, or
  // none after `batas`.
  std::optional<std::string> tunggu(
      const std::string& awalan, std::size_t mulaiDari = 0,
      std::chrono::milliseconds batas = std::chrono::seconds(5)) const;

 private:
  std::filesystem::path keluaran_;
  std::unique_ptr<ProsesUji> proses_;
  bool siap_ = false;
};

// The colour (0xRRGGBB) of quadrant `kuadran` (0 top left, 1 top right, 2 bottom left, 3 bottom
// right) of the test window on screen `layar`; each screen has its own four.
constexpr std::uint32_t warnaJendelaWayland(int layar, int kuadran) {
  constexpr std::uint32_t warna[2][4] = {{0xd02020, 0x20b040, 0x2040d0, 0xe0e0e0},
                                         {0xe0c020, 0x20c0c0, 0xc020c0, 0x606060}};
  return warna[layar % 2][kuadran & 3];
}

}  // namespace kavra

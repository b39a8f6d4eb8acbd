#pragma once
// The viewer windows' controller: one window per viewer session, numbered 1, 2, 3, ... and never
// reused. It binds the session's listener to its window, hands the window only what changed
// (new pixels, information line, state, middle text, quality label, monitor menu) through the UI
// seam, and turns the user's actions in the window into the session's typed calls. It owns its
// sessions and every task it starts. No window code.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dasar/jembatan_ui.h"
#include "dasar/kelompok_tugas.h"
#include "kodek/monitor_remote.h"
#include "penonton/masukan_penonton.h"

namespace kavra {

class Penonton;
struct AksiLayar;  // ui/qt/aksi_layar.h

// A toolbar action of a viewer window.
enum class AksiBilah {
  Putus,    // disconnect (or close, once the session ended)
  Cad,      // Control+Alt+Delete on the remote
  Ambil,    // take the copied files that wait for the user
  Mutu,     // choose a quality option
  Monitor,  // choose the remote monitor
};

struct PerintahBilah {
  AksiBilah aksi = AksiBilah::Putus;
  std::string_view mutu;  // Mutu: one of the options of namaOpsi (kodek/mutu.h)
  int monitor = 0;        // Monitor: the remote monitor's number, -1 all of them
  bool operator==(const PerintahBilah&) const = default;
};

// The transfer rate label: "1023 KB/s", "1.5 MB/s".
std::string ukuranKB(int kbps);
// The quality label of the toolbar: the option's label, "Otomatis (<level name>)" while the
// automatic regulator reports its level, empty for an unknown option.
std::string labelMutu(std::string_view mutu, std::string_view mutuNama);
// The monitor menu: one item per monitor, plus "Semua monitor" (-1) when there is more than one;
// `pilih` is the chosen number, -1 all, -2 the host's default (its main monitor).
std::vector<PilihanMonitor> menuMonitor(const std::vector<MonitorRemote>& daftar, int pilih);

class PengendaliLayar {
 public:
  // sesiBerakhir: called once each time a session's message loop has ended (not while the
  // controller is being destroyed).
  explicit PengendaliLayar(std::function<void()> sesiBerakhir = {});
  // Tells every session it ends, closes their links at once and joins every task it started
  // (message loops, close fallbacks, file sends), then lets the sessions go.
  ~PengendaliLayar();
  PengendaliLayar(const PengendaliLayar&) = delete;
  PengendaliLayar& operator=(const PengendaliLayar&) = delete;

  // Opens a window for a session the relay has just accepted and starts its message loop in a
  // task of its own. The controller takes the session over: the session's listener is its own,
  // and nobody else should keep the session beyond the controller. Returns the window number.
  // Any thread but a task of this controller.
  int buka(std::shared_ptr<Penonton> p);
  // Refreshes window n from its session now. Any thread.
  void segarkan(int n);
  // Whether window n is open. Any thread.
  bool ada(int n) const;

  // The window's operations, on the UI thread, in the order the user acted. A window number
  // that is not open makes each do nothing.
  void mouse(int n, const KejadianMouse& k);
  void roda(int n, int jumlah);  // multiples of 120
  void kunci(int n, const KejadianKunci& k);
  void tempel(int n, const std::string& teks);
  void tempelFile(int n, const std::vector<std::filesystem::path>& jalur);  // local paths
  void perintah(int n, const PerintahBilah& p);
  // The window was closed by the user after its session ended.
  void tutup(int n);

  // A Qt viewer window's callbacks bound to this controller and the real clipboards (defined
  // with the Qt views). The controller must outlive the windows.
  AksiLayar aksi();

 private:
  struct Jendela;

  // Runs f on window n's record, which stays alive and reachable while f runs; nothing when n
  // is not open.
  template <class F>
  void denganJendela(int n, F f);
  void segarkanJendela(Jendela& j);
  void sesiSelesai(int n);
  void tutupJendela(int n);
  // Lets go of closed windows whose loop ended and that no call uses any more.
  void bersihkan();

  const std::function<void()> sesiBerakhir_;
  mutable std::mutex mu_;
  std::condition_variable cv_;  // a call let go of a window record
  std::map<int, std::shared_ptr<Jendela>> isi_;
  std::vector<std::shared_ptr<Jendela>> usai_;  // closed, not yet let go
  int terakhir_ = 0;
  bool henti_ = false;
  KelompokTugas tugas_;  // last: its tasks stop and are joined before the rest goes
};

}  // namespace kavra

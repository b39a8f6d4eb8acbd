// vevize-kavra: host and viewer in one program.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/argumen_program.h"
#include "app/mulai.h"
#include "dasar/folder_data.h"
#include "dasar/log.h"
#include "dasar/versi.h"
#include "tuan/agen_tuan.h"
#if KAVRA_X11
#include "dasar/lingkungan.h"
#include "platform/pilih_linux.h"
#include "platform/platform.h"
#include "platform/x11/platform_x11.h"
#endif
#if KAVRA_WAYLAND
#include "platform/wayland/platform_wayland.h"
#endif
#if KAVRA_QT
#include "ui/layar.h"
#include "ui/qt/aksi_layar.h"
#include "ui/qt/aplikasi.h"
#include "ui/utama.h"
#endif

namespace kavra {
namespace {

// Without windows the program is the host alone; the user hears why once.
void tanpaJendela(const std::string& sebab) {
  catatf("tanpa jendela (%s): Vevize Kavra berjalan sebagai host saja", sebab);
  std::string log = (std::filesystem::path(folderData()) / "remote-kavra.log").string();
  std::fprintf(stderr,
               "Vevize Kavra: tidak ada layar untuk jendela (%s). Program tetap berjalan tanpa "
               "jendela, sebagai host saja; kode komputer ini tertulis di %s\n",
               sebab.c_str(), log.c_str());
}

// The running program: owns the host agent, the main-view controller, the viewer-window
// controller and the thread that waits for the stop signals. Made in main; jalan() returns once
// every one of them has stopped and been joined, and the log is flushed.
class Aplikasi {
 public:
  Aplikasi(int& argc, char** argv) : argc_(argc), argv_(argv) {}
  ~Aplikasi() { berhenti(); }
  Aplikasi(const Aplikasi&) = delete;
  Aplikasi& operator=(const Aplikasi&) = delete;

  int jalan() {
    siapkanProgram();
    pilihPlatform();
    agen_ = std::make_unique<AgenTuan>();
    int kode = 0;
#if KAVRA_QT
    // A viewer session's end clears the connect message, while the controller is there. The
    // slot is filled before the controller can start a connect.
    auto slot = std::make_shared<std::weak_ptr<PengendaliUtama>>();
    auto bersihkan = [slot] {
      if (auto u = slot->lock()) u->aturPesanKanan("", true, false);
    };
    layar_ = std::make_unique<PengendaliLayar>(bersihkan);
    utama_ = std::make_shared<PengendaliUtama>(
        *agen_, [this](std::shared_ptr<Penonton> p) { layar_->buka(std::move(p)); });
    *slot = utama_;
    agen_->mulai();
    std::string sebab;
    if (bisaJendela(xTerjangkau_, sebabX_, sebab)) {
      // A signal ends the event loop; the loop's end ends the signal wait.
      sinyal_ = std::jthread([this](std::stop_token st) {
        if (tungguSinyal(st)) hentiApp_.henti();
      });
      BagianApp bagian;
      bagian.utama = aksiUtama(*utama_);
      bagian.layar = layar_->aksi();
      bagian.siap = [this] { utama_->siap(); };
      bagian.tik = [this] { utama_->tik(); };
      bagian.tutup = [this] { utama_->keluar(); };
      kode = kv_app_jalan(argc_, argv_, std::move(bagian), hentiApp_);
    } else {
      tanpaJendela(sebab);
      tungguSinyal();
    }
#else
    agen_->mulai();
    tanpaJendela(sebabX_);
    tungguSinyal();
#endif
    berhenti();
    return kode;
  }

 private:
  // The real desktop when DISPLAY names a reachable X server (or a Wayland session); without one
  // the program still runs and the host answers session requests with the permission text.
  void pilihPlatform() {
#if KAVRA_X11
    const auto pilih = pilihBackendLinux(env("REMOTE_KAVRA_PLATFORM"), env("XDG_SESSION_TYPE"),
                                         env("WAYLAND_DISPLAY"));
#if KAVRA_WAYLAND
    if (pilih.backend == BackendLinux::Wayland) {
      catatf("platform: wayland (%v)", pilih.alasan);
      // The windows of a Wayland session are Wayland windows too, where Qt can make them.
      setenv("QT_QPA_PLATFORM", "wayland;xcb", 0);
      if (auto p = bukaPlatformWayland()) {
        pasangPlatform(*p);
        xTerjangkau_ = true;
      } else {
        sebabX_ = p.error().teks;
        catatf("platform Wayland tidak dipakai: %s", sebabX_);
      }
      return;
    }
#endif
    catatf("platform: x11 (%v)", pilih.alasan);
    if (auto p = bukaPlatformX11()) {
      pasangPlatform(*p);
      xTerjangkau_ = true;
    } else {
      sebabX_ = p.error().teks;
      catatf("platform X11 tidak dipakai: %s", sebabX_);
    }
#endif
  }

  // Tells the viewers, stops the host and the window logic, joins every thread, and flushes the
  // log. Later calls do nothing.
  void berhenti() {
    if (selesai_) return;
    selesai_ = true;
    if (sinyal_.joinable()) {
      sinyal_.request_stop();
      sinyal_.join();
    }
    if (agen_) agen_->henti();
#if KAVRA_QT
    // The connect attempts end first, so none opens a window while the viewer sessions end.
    utama_.reset();
    layar_.reset();
#endif
    agen_.reset();
    catatf("%s selesai", kVersi);  // written after every thread the program owns is joined
    logTutup();
  }

  int& argc_;
  char** argv_;
  bool xTerjangkau_ = false;
  std::string sebabX_ = "DISPLAY tidak diatur";
  bool selesai_ = false;
#if KAVRA_QT
  HentiApp hentiApp_;  // outlives the controller's tasks and the signal thread that use it
#endif
  std::unique_ptr<AgenTuan> agen_;
#if KAVRA_QT
  std::unique_ptr<PengendaliLayar> layar_;
  std::shared_ptr<PengendaliUtama> utama_;  // after the agent: goes first
#endif
  std::jthread sinyal_;
};

}  // namespace
}  // namespace kavra

int main(int argc, char** argv) {
  const std::vector<std::string> argumen(argv + 1, argv + argc);
  auto perintah = kavra::uraiArgumenProgram(argumen);
  if (!perintah) {
    std::fprintf(stderr, "vevize-kavra: %s\n\n%s", perintah.error().teks.c_str(),
                 kavra::teksBantuanProgram().c_str());
    return 2;
  }
  if (*perintah == kavra::PerintahProgram::Bantuan) {
    std::fputs(kavra::teksBantuanProgram().c_str(), stdout);
    return 0;
  }
  if (*perintah == kavra::PerintahProgram::Versi) {
    std::printf("%s\n", kavra::kVersi);
    return 0;
  }
  kavra::tahanSinyal();
  std::signal(SIGPIPE, SIG_IGN);
  kavra::Aplikasi app(argc, argv);
  return app.jalan();
}

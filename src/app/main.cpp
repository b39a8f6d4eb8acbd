// vevize-kavra: host and viewer in one program.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/argumen_program.h"
#include "app/mulai.h"
#include "dasar/folder_data.h"
#include "dasar/log.h"
#include "dasar/versi.h"
#include "tuan/tuan.h"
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
#include "ui/qt/aplikasi.h"
#include "ui/utama.h"
#endif

namespace {

// The host loop's stop signal and its "ended" flag, shared with the detached loop thread.
struct HentiTuan {
  std::stop_source sumber;
  std::mutex mu;
  std::condition_variable cv;
  bool selesai = false;
};

// Stops the host loop and waits for it: sessions end with their notice to the viewer; a loop
// stuck in a greeting is not waited for longer than the grace period, and the process then ends
// without unwinding under it.
int hentikanTuan(HentiTuan& henti, int kode) {
  henti.sumber.request_stop();
  std::unique_lock kunci(henti.mu);
  if (!henti.cv.wait_for(kunci, std::chrono::seconds(2), [&] { return henti.selesai; })) {
    std::_Exit(kode);
  }
  return kode;
}

// Without windows the program is the host alone; the user hears why once.
void tanpaJendela(const std::string& sebab) {
  kavra::catatf("tanpa jendela (%s): Vevize Kavra berjalan sebagai host saja", sebab);
  std::string log = (std::filesystem::path(kavra::folderData()) / "remote-kavra.log").string();
  std::fprintf(stderr,
               "Vevize Kavra: tidak ada layar untuk jendela (%s). Program tetap berjalan tanpa "
               "jendela, sebagai host saja; kode komputer ini tertulis di %s\n",
               sebab.c_str(), log.c_str());
}

}  // namespace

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
  // Block the stop signals before any thread starts, so every thread inherits the mask and only
  // the thread that waits for them receives them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto henti = std::make_shared<HentiTuan>();
  bool xTerjangkau = false;
  std::string sebabX = "DISPLAY tidak diatur";
  kavra::LangkahMulai langkah;
#if KAVRA_X11
  // The real desktop when DISPLAY names a reachable X server; without one the program still
  // runs and the host answers session requests with the permission text.
  langkah.siapkan = [&] {
    const auto pilih =
        kavra::pilihBackendLinux(kavra::env("REMOTE_KAVRA_PLATFORM"),
                                 kavra::env("XDG_SESSION_TYPE"), kavra::env("WAYLAND_DISPLAY"));
#if KAVRA_WAYLAND
    if (pilih.backend == kavra::BackendLinux::Wayland) {
      kavra::catatf("platform: wayland (%v)", pilih.alasan);
      // The windows of a Wayland session are Wayland windows too, where Qt can make them.
      setenv("QT_QPA_PLATFORM", "wayland;xcb", 0);
      if (auto p = kavra::bukaPlatformWayland()) {
        kavra::pasangPlatform(*p);
        xTerjangkau = true;
      } else {
        sebabX = p.error().teks;
        kavra::catatf("platform Wayland tidak dipakai: %s", sebabX);
      }
      return;
    }
#endif
    kavra::catatf("platform: x11 (%v)", pilih.alasan);
    if (auto p = kavra::bukaPlatformX11()) {
      kavra::pasangPlatform(*p);
      xTerjangkau = true;
    } else {
      sebabX = p.error().teks;
      kavra::catatf("platform X11 tidak dipakai: %s", sebabX);
    }
  };
#endif
#if KAVRA_QT
  langkah.kirimUtama = kavra::kirimUtama;
#endif
  langkah.jalankanTuan = [henti] {
    kavra::jalankanTuan(henti->sumber.get_token());
    std::lock_guard kunci(henti->mu);
    henti->selesai = true;
    henti->cv.notify_all();
  };
  langkah.jalankanLoop = [&]() -> int {
#if KAVRA_QT
    std::string sebab;
    if (kavra::bisaJendela(xTerjangkau, sebabX, sebab)) {
      // The signals end the event loop; the waiting thread stays blocked in sigwait until the
      // process ends.
      std::thread([] {
        kavra::tungguSinyal();
        kavra::kv_app_henti();
      }).detach();
      int kode = hentikanTuan(*henti, kavra::kv_app_jalan(argc, argv));
      // Tasks the windows started (viewer sessions, connect attempts) may still run: the process
      // ends without unwinding under them. The log writes straight to its file.
      std::fflush(nullptr);
      std::_Exit(kode);
    }
    tanpaJendela(sebab);
#else
    tanpaJendela(sebabX);
#endif
    return hentikanTuan(*henti, kavra::tungguSinyal());
  };
  return kavra::mulaiProgram(langkah);
}

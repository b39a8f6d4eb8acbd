// vevize-kavra: host and viewer in one program.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stop_token>

#include "app/mulai.h"
#include "tuan/tuan.h"
#if KAVRA_X11
#include "dasar/log.h"
#include "platform/platform.h"
#include "platform/x11/platform_x11.h"
#endif

namespace {

// The host loop's stop signal and its "ended" flag, shared with the detached loop thread.
struct HentiTuan {
  std::stop_source sumber;
  std::mutex mu;
  std::condition_variable cv;
  bool selesai = false;
};

}  // namespace

int main() {
  // Block the stop signals before any thread starts, so every thread inherits the mask and the
  // main thread alone receives them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);


  auto henti = std::make_shared<HentiTuan>();
  kavra::LangkahMulai langkah;
#if KAVRA_X11
  // The real desktop when DISPLAY names a reachable X server; without one the program still
  // runs and the host answers session requests with the permission text.
  langkah.siapkan = [] {
    if (auto p = kavra::bukaPlatformX11()) {
      kavra::pasangPlatform(*p);
    } else {
      kavra::catatf("platform X11 tidak dipakai: %s", p.error().teks);
    }
  };
#endif
  langkah.jalankanTuan = [henti] {
    kavra::jalankanTuan(henti->sumber.get_token());
    std::lock_guard kunci(henti->mu);
    henti->selesai = true;
    henti->cv.notify_all();
  };
  langkah.jalankanLoop = [henti] {
    int kode = kavra::tungguSinyal();
    // Sessions end with their notice to the viewer; a loop stuck in a greeting is not waited
    // for longer than the grace period, and the process then ends without unwinding under it.
    henti->sumber.request_stop();
    std::unique_lock kunci(henti->mu);
    if (!henti->cv.wait_for(kunci, std::chrono::seconds(2), [&] { return henti->selesai; })) {
      std::_Exit(kode);
    }
    return kode;
  };
  return kavra::mulaiProgram(langkah);
}

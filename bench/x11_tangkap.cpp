// Capture on X11 at 1920 x 1080 under a private Xvfb: one grab (SHM, then the fourth byte set)
// plus the take, next to a plain memcpy of the same bytes; the whole road from a drawn change
// to a taken picture; and the CPU time the capture thread spends while the screen is idle.
// Prints JSON unless another --benchmark_format is given.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bantu/bangku_json.h"
#include "bantu/xvfb_uji.h"
#include "platform/x11/gambar_x11.h"
#include "platform/x11/tangkap_x11.h"

namespace kavra {
namespace {

constexpr int kLebar = 1920, kTinggi = 1080;
constexpr std::size_t kBita = static_cast<std::size_t>(kLebar) * kTinggi * 4;

// The benchmark's own Xvfb, killed at exit.
XvfbUji& xvfb() {
  static XvfbUji x("1920x1080x24");
  return x;
}

// A client that paints one small square of the root window a new colour each call.
class Pelukis {
 public:
  Pelukis() {
    auto t = bukaTampilanX11(xvfb().nama().c_str());
    if (!t) return;
    t_ = std::move(*t);
    gc_ = xcb_generate_id(t_.c.get());
    xcb_create_gc(t_.c.get(), gc_, t_.layar->root, 0, nullptr);
  }
  bool siap() const { return t_.c != nullptr; }
  void lukis() {
    ++warna_;
    xcb_change_gc(t_.c.get(), gc_, XCB_GC_FOREGROUND, &warna_);
    const xcb_rectangle_t r{static_cast<std::int16_t>(warna_ % 1800), 500, 64, 32};
    xcb_poly_fill_rectangle(t_.c.get(), t_.layar->root, gc_, 1, &r);
    xcb_flush(t_.c.get());
  }

 private:
  TampilanX11 t_;
  xcb_gcontext_t gc_ = 0;
  std::uint32_t warna_ = 0;
};

void BM_Memcpy(benchmark::State& s) {
  std::vector<std::uint8_t> a(kBita, 1), b(kBita);
  for (auto _ : s) {
    std::memcpy(b.data(), a.data(), kBita);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * kBita));
}

// One grab into the shared picture (arg 1: SHM, 0: GetImage) and the copy out that a take does.
void BM_AmbilDanTake(benchmark::State& s) {
  auto t = bukaTampilanX11(xvfb().nama().c_str());
  FormatX11 f;
  if (!t || !formatDidukung(t->c.get(), t->layar, f)) {
    s.SkipWithError(t ? "pixel format not supported" : t.error().teks.c_str());
    return;
  }
  PengambilX11 p(t->c.get(), t->layar->root, KotakX11{0, 0, kLebar, kTinggi}, f, s.range(0) != 0);
  std::vector<std::uint8_t> bersama(kBita), tujuan(kBita);
  for (auto _ : s) {
    if (!p.ambil(bersama.data())) s.SkipWithError("grab failed");
    std::memcpy(tujuan.data(), bersama.data(), kBita);
    benchmark::DoNotOptimize(tujuan.data());
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * kBita));
  s.SetLabel(p.denganShm() ? "shm" : "getimage");
}

// From a drawn change to the taken picture, through Damage and the capture thread.
void BM_UbahSampaiTake(benchmark::State& s) {
  Pelukis pelukis;
  PengaturanTangkapX11 atur;
  atur.jedaMin = std::chrono::microseconds(0);
  TangkapX11 tangkap(atur);
  if (!pelukis.siap() || tangkap.mulai(xvfb().nama(), KotakX11{0, 0, kLebar, kTinggi}) != 0) {
    s.SkipWithError("Xvfb not available");
    return;
  }
  std::vector<std::uint8_t> tujuan(kBita);
  tangkap.ambil(tujuan, kLebar, kTinggi);
  for (auto _ : s) {
    pelukis.lukis();
    while (tangkap.ambil(tujuan, kLebar, kTinggi) != 1) std::this_thread::yield();
  }
}

// CPU time of the capture thread over 10 s of an idle screen.
void BM_CpuDiam(benchmark::State& s) {
  TangkapX11 tangkap(PengaturanTangkapX11{});
  if (tangkap.mulai(xvfb().nama(), KotakX11{0, 0, kLebar, kTinggi}) != 0) {
    s.SkipWithError("Xvfb not available");
    return;
  }
  double cpuMs = 0;
  for (auto _ : s) {
    const auto awal = tangkap.waktuCpu();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    cpuMs = std::chrono::duration<double, std::milli>(tangkap.waktuCpu() - awal).count();
  }
  s.counters["cpu_ms_per_10s"] = cpuMs;
  s.counters["pictures"] = static_cast<double>(tangkap.jumlahAmbil());
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmbilDanTake)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UbahSampaiTake)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuDiam)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kavra

int main(int argc, char** argv) {
  if (kavra::xvfb().nama().empty()) {
    std::fprintf(stderr, "Xvfb could not be started (install the xvfb package)\n");
    return 1;
  }
  return kavra::jalankanBangkuJson(argc, argv);
}

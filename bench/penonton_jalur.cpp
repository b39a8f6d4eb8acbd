// The viewer on loopback through the real relay. A scripted host composes 1920 x 1080 pictures
// with the real composer and sends them as "remote_layar"; the viewer's session decodes them
// onto its canvas and acknowledges each.
//  - BM_UbahWilayah: one 400 x 300 region changes per step (scrolling text in a window of the
//    desktop picture). Time from the host starting to send a step's messages to the viewer's
//    canvas holding them: median and p99 in ms, and the bytes per update.
//  - BM_FotoPenuh/L: a full-screen photo-like picture changing every step, composed at level L
//    without pacing and with at most three messages unacknowledged (as the screen service
//    does): the pictures per second the whole road sustains, and the bytes per picture.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "bantu/relay_lokal_uji.h"
#include "dasar/nama.h"
#include "gambar_bangku.h"
#include "kodek/peta_ubah.h"
#include "kodek/susun_bingkai.h"
#include "penonton/penonton.h"
#include "relay/jenis_dengar.h"
#include "relay/server_relay.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using bangku::kLebar;
using bangku::kTinggi;

// A relay, a scripted host and a viewer whose loop runs on a thread of its own.
struct Jalur {
  RelayLokalUji relay;
  SambunganRelay tuan;
  std::uint64_t id = 0;
  std::shared_ptr<Penonton> p;
  std::jthread loop, pembacaTuan;

  std::mutex mu;
  std::condition_variable cv;
  std::int64_t belumAck = 0;  // messages sent and not yet acknowledged, under mu

  Jalur() {
    const bool siap = relay.mulai({.awalan = "kavra-bench-penonton",
                                   .ping = 10min,
                                   .diam = 10min,
                                   .izinOtomatis = false,
                                   .modeUji = false,
                                   .bukaLog = false});
    if (!siap) std::abort();

    auto info = infoKomputer();
    info["kode_lama"] = "";
    auto t = sambungTamu({"remote", "kavr"}, info);
    if (!t) std::abort();
    tuan = std::move(*t);
    auto v = sambungPenonton(tuan.jawab.value("kode", ""));
    if (!v) std::abort();
    p = *v;
    auto mulai = tuan.baca->Baca();
    if (!mulai || mulai->Jenis != "remote_mulai") std::abort();
    id = mulai->ID;
    p->dengar({.ubah = [this] {
      { std::lock_guard k(mu); }  // a waiter between its check and its wait still wakes
      cv.notify_all();
    }});
    pembacaTuan = std::jthread([this] {
      while (auto m = tuan.baca->Baca()) {
        if (m->Jenis != "remote_ack") continue;
        std::lock_guard k(mu);
        --belumAck;
        cv.notify_all();
      }
    });
    loop = std::jthread([this] { p->jalankan(); });
  }

  ~Jalur() {
    p->putuskan();
    loop.join();
    tuan.mentah->tutup();
    pembacaTuan.join();
    p.reset();
    relay.henti();
  }

  // Sends the composed messages; returns their bytes.
  std::size_t kirim(const HasilSusun& h) {
    std::size_t n = 0;
    for (const auto& m : h.pesan) {
      {
        std::lock_guard k(mu);
        ++belumAck;
      }
      if (!tuan.tulis->TulisBiner("remote_layar", id, m)) std::abort();
      n += m.size();
    }
    return n;
  }

  // Waits until the viewer's canvas has applied `nomor` messages.
  void tungguKanvas(std::int64_t nomor) {
    std::unique_lock k(mu);
    cv.wait(k, [&] { return p->cuplikan().nomor >= nomor; });
  }

  // Waits until fewer than `batas` messages are unacknowledged.
  void tungguAck(std::int64_t batas) {
    std::unique_lock k(mu);
    cv.wait(k, [&] { return belumAck < batas; });
  }
};

// Copies a w x h block of `dari` at (sx, sy) into `ke` at (dx, dy); both 1920 x 1080.
void salinBlok(const std::vector<std::uint8_t>& dari, int sx, int sy, std::vector<std::uint8_t>& ke,
               int dx, int dy, int w, int h) {
  for (int y = 0; y < h; ++y) {
    std::memcpy(ke.data() + ((std::size_t(dy + y) * kLebar) + dx) * 4,
                dari.data() + ((std::size_t(sy + y) * kLebar) + sx) * 4, std::size_t(w) * 4);
  }
}

double persentil(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())))];
}

void BM_UbahWilayah(benchmark::State& state) {
  Jalur j;
  auto layar = bangku::buatGambar(bangku::JenisGambar::Desktop);
  const auto teks = bangku::buatGambar(bangku::JenisGambar::Teks);
  std::vector<std::uint8_t> acuan;
  PenyusunBingkai susun;
  PetaUbah peta;
  const auto& tingkat = tingkatMutu[1];
  // The first, whole picture.
  petaUbah(acuan, layar, kLebar, kTinggi, peta);
  auto awal = susun.susun(layar, kLebar, kTinggi, peta, false, tingkat, 0, 0);
  j.kirim(awal);
  std::int64_t total = static_cast<std::int64_t>(awal.pesan.size());
  j.tungguKanvas(total);
  j.tungguAck(1);
  acuan = layar;
  std::vector<double> ms;
  std::size_t byte = 0;
  int langkah = 0;
  for (auto _ : state) {
    // Text scrolls by 18 pixels (one line) inside a 400 x 300 window.
    ++langkah;
    salinBlok(teks, 40, 40 + (langkah * 18) % 700, layar, 120, 140, 400, 300);
    auto t0 = std::chrono::steady_clock::now();
    petaUbah(acuan, layar, kLebar, kTinggi, peta);
    auto h = susun.susun(layar, kLebar, kTinggi, peta, false, tingkat, 0, 0);
    total += static_cast<std::int64_t>(h.pesan.size());
    byte += j.kirim(h);
    j.tungguKanvas(total);
    double d =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ms.push_back(d);
    state.SetIterationTime(d / 1000.0);
    acuan = layar;
    j.tungguAck(1);
  }
  state.counters["median_ms"] = persentil(ms, 0.5);
  state.counters["p99_ms"] = persentil(ms, 0.99);
  state.counters["byte_per_ubah"] = double(byte) / double(ms.size());
}
BENCHMARK(BM_UbahWilayah)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_FotoPenuh(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Jalur j;
  j.p->aturMutu("tetap:" + std::to_string(level));
  // Four photo pictures, each shifted so that every tile changes from one to the next.
  const auto dasar = bangku::buatGambar(bangku::JenisGambar::Foto);
  std::vector<std::vector<std::uint8_t>> foto(4, dasar);
  for (int k = 1; k < 4; ++k) {
    for (int y = 0; y < kTinggi; ++y) {
      auto* baris = foto[k].data() + std::size_t(y) * kLebar * 4;
      std::rotate(baris, baris + k * 7 * 4, baris + kLebar * 4);
    }
  }
  PenyusunBingkai susun;
  PetaUbah peta;
  const auto& tingkat = tingkatMutu[level];
  std::int64_t pesan = 0;
  std::size_t byte = 0;
  int gambar = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto& g = foto[gambar % 4];
    const auto& sebelum = foto[(gambar + 3) % 4];
    j.tungguAck(3);
    petaUbah(sebelum, g, kLebar, kTinggi, peta);
    auto h = susun.susun(g, kLebar, kTinggi, peta, false, tingkat, 0, 0);
    byte += j.kirim(h);
    pesan += static_cast<std::int64_t>(h.pesan.size());
    ++gambar;
  }
  j.tungguKanvas(pesan);  // the clock stops once the last picture is on the canvas
  double detik = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.counters["gambar_per_detik"] = double(gambar) / detik;
  state.counters["KB_per_gambar"] = double(byte) / 1024.0 / double(gambar);
}
BENCHMARK(BM_FotoPenuh)
    ->DenseRange(0, 4)
    ->Iterations(60)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavra

BENCHMARK_MAIN();

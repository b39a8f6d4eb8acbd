// The frame composer and the viewer's decoder on 1920 x 1080 pictures: susunBingkai of a whole
// frame at each level, small changes (one tile; a 400 x 300 region) at level 1, and gambar of
// each whole frame onto a canvas. Counters give the bytes and boxes. Prints JSON unless another
// --benchmark_format is given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bantu/bangku_json.h"
#include "gambar_bangku.h"
#include "kodek/kanvas.h"
#include "kodek/peta_ubah.h"
#include "kodek/susun_bingkai.h"

namespace kavra {
namespace {

using bangku::JenisGambar;
using bangku::kLebar;
using bangku::kTinggi;

const std::vector<std::uint8_t>& gambar(int jenis) {
  static const std::vector<std::uint8_t> g[3] = {bangku::buatGambar(JenisGambar::Desktop),
                                                 bangku::buatGambar(JenisGambar::Teks),
                                                 bangku::buatGambar(JenisGambar::Foto)};
  return g[jenis];
}

std::string label(int jenis, int tingkat) {
  return std::string(bangku::namaJenis(static_cast<JenisGambar>(jenis))) + "/" +
         std::string(tingkatMutu[tingkat].nama);
}

// CPU time of the whole process (every thread) in milliseconds: on a shared machine this shows
// the work done apart from the waiting for a core.
double cpuProsesMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void catatCpu(benchmark::State& state, double mulai) {
  state.counters["cpu_proses_ms"] =
      (cpuProsesMs() - mulai) /
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void catatHasil(benchmark::State& state, const HasilSusun& h) {
  double bita = 0;
  for (const auto& p : h.pesan) bita += static_cast<double>(p.size());
  state.counters["bita"] = bita;
  state.counters["pesan"] = static_cast<double>(h.pesan.size());
  state.counters["jpeg"] = h.jumlahKode[0];
  state.counters["warna"] = h.jumlahKode[1];
  state.counters["png"] = h.jumlahKode[2];
}

// Whole frame: every tile changed. Args: picture kind, level.
void BM_SusunPenuh(benchmark::State& state) {
  const int jenis = static_cast<int>(state.range(0)), tingkat = static_cast<int>(state.range(1));
  const auto& g = gambar(jenis);
  const PetaUbah peta = petaUbah({}, g, kLebar, kTinggi);
  PenyusunBingkai penyusun;
  HasilSusun h;
  const double mulai = cpuProsesMs();
  for (auto _ : state) {
    h = penyusun.susun(g, kLebar, kTinggi, peta, false, tingkatMutu[tingkat], 960, 540);
    benchmark::DoNotOptimize(h.pesan.data());
  }
  catatCpu(state, mulai);
  catatHasil(state, h);
  state.SetLabel(label(jenis, tingkat));
}

// Small change on the desktop at level 1. Arg 0: one tile of the text window; arg 1: a
// 400 x 300 region across the photo viewer and the editor.
void BM_SusunKecil(benchmark::State& state) {
  const auto& awal = gambar(0);
  std::vector<std::uint8_t> baru = awal;
  const bool wilayah = state.range(0) == 1;
  const int x0 = wilayah ? 800 : 128, y0 = wilayah ? 300 : 128;
  const int w = wilayah ? 400 : 64, h = wilayah ? 300 : 32;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      std::uint8_t* p = baru.data() + (static_cast<std::size_t>(y) * kLebar + x) * 4;
      p[0] = static_cast<std::uint8_t>(255 - p[0]);
      if ((x + y) % 3 == 0) p[1] = static_cast<std::uint8_t>(p[1] ^ 0x20);
    }
  }
  const PetaUbah peta = petaUbah(awal, baru, kLebar, kTinggi);
  PenyusunBingkai penyusun;
  HasilSusun hasil;
  const double mulai = cpuProsesMs();
  for (auto _ : state) {
    hasil = penyusun.susun(baru, kLebar, kTinggi, peta, false, tingkatMutu[1], x0, y0);
    benchmark::DoNotOptimize(hasil.pesan.data());
  }
  catatCpu(state, mulai);
  catatHasil(state, hasil);
  state.counters["petak"] = static_cast<double>(std::count(peta.begin(), peta.end(), 1));
  state.SetLabel(wilayah ? "wilayah 400x300" : "satu petak");
}

// One typed character: a 6 x 11 glyph appears in a line of the text page, composed against the
// picture before it at level 1. Arg: 1 when the viewer agreed to compact palette boxes.
void BM_SusunKetik(benchmark::State& state) {
  const auto& awal = gambar(1);
  std::vector<std::uint8_t> baru = awal;
  const int x0 = 700, y0 = 400;
  for (int y = y0; y < y0 + 11; ++y) {
    for (int x = x0; x < x0 + 6; ++x) {
      if ((x * 3 + y * 5) % 4 == 0) continue;
      std::uint8_t* p = baru.data() + (static_cast<std::size_t>(y) * kLebar + x) * 4;
      p[0] = p[1] = p[2] = 0x10;
    }
  }
  const PetaUbah peta = petaUbah(awal, baru, kLebar, kTinggi);
  PenyusunBingkai penyusun;
  PemampatRingkas ringkas;
  const TambahanSusun tambahan{{}, state.range(0) ? &ringkas : nullptr};
  HasilSusun hasil;
  const double mulai = cpuProsesMs();
  for (auto _ : state) {
    hasil =
        penyusun.susun(baru, kLebar, kTinggi, peta, false, tingkatMutu[1], x0, y0, awal, tambahan);
    benchmark::DoNotOptimize(hasil.pesan.data());
  }
  catatCpu(state, mulai);
  catatHasil(state, hasil);
  state.counters["ringkas"] = hasil.jumlahKode[kKodeRingkas];
  state.SetLabel(state.range(0) ? "ringkas" : "png");
}

// Decoding a whole frame onto a canvas of the same size. Args: picture kind, level.
void BM_Gambar(benchmark::State& state) {
  const int jenis = static_cast<int>(state.range(0)), tingkat = static_cast<int>(state.range(1));
  const auto& g = gambar(jenis);
  const HasilSusun h = susunBingkai(g, kLebar, kTinggi, petaUbah({}, g, kLebar, kTinggi), false,
                                    tingkatMutu[tingkat], 960, 540);
  Kanvas k;
  for (auto _ : state) {
    for (const auto& p : h.pesan) {
      auto r = k.gambar(p);
      if (!r) state.SkipWithError(r.error().teks.c_str());
    }
  }
  catatHasil(state, h);
  state.SetLabel(label(jenis, tingkat));
}

BENCHMARK(BM_SusunPenuh)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SusunKecil)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SusunKetik)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Gambar)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavra

int main(int argc, char** argv) { return kavra::jalankanBangkuJson(argc, argv); }

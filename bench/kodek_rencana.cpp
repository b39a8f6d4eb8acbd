// Change map, planning and box encoding on 1920 x 1080 pictures: petaUbah of two identical
// pictures next to one memcmp of the same bytes, rencanakan of a full change, and encoding of
// the planned boxes at each level on the worker pool (milliseconds and bytes).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gambar_bangku.h"
#include "kodek/kodekan.h"
#include "kodek/kolam_kerja.h"
#include "kodek/peta_ubah.h"
#include "kodek/rencana.h"
#include "kodek/tabel_warna.h"

// Every operator new of the program is counted, so each benchmark can report how many
// allocations one iteration makes (libpng, zlib and TurboJPEG allocate with malloc, not here).
namespace {
std::atomic<long> jumlahAlokasi{0};
}

// g++ pairs the replaced operators with malloc/free wrongly when it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  jumlahAlokasi.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kavra {
namespace {

// Reports the allocations per iteration made since `awal`.
void laporAlokasi(benchmark::State& state, long awal) {
  state.counters["alokasi"] =
      static_cast<double>(jumlahAlokasi.load() - awal) / static_cast<double>(state.iterations());
}

using bangku::JenisGambar;
using bangku::kLebar;
using bangku::kTinggi;

const std::vector<std::uint8_t>& gambar(JenisGambar j) {
  static const std::vector<std::uint8_t> g[3] = {bangku::buatGambar(JenisGambar::Desktop),
                                                 bangku::buatGambar(JenisGambar::Teks),
                                                 bangku::buatGambar(JenisGambar::Foto)};
  return g[static_cast<int>(j)];
}

JenisGambar jenisDari(const benchmark::State& s) { return static_cast<JenisGambar>(s.range(0)); }

void BM_PetaUbahSama(benchmark::State& state) {
  const auto& a = gambar(jenisDari(state));
  std::vector<std::uint8_t> b = a;
  PetaUbah peta;
  petaUbah(a, b, kLebar, kTinggi, peta);
  long awal = jumlahAlokasi.load();
  for (auto _ : state) {
    petaUbah(a, b, kLebar, kTinggi, peta);
    benchmark::DoNotOptimize(peta.data());
  }
  laporAlokasi(state, awal);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.size()));
  state.SetLabel(std::string(bangku::namaJenis(jenisDari(state))));
}

void BM_MemcmpSama(benchmark::State& state) {
  const auto& a = gambar(jenisDari(state));
  std::vector<std::uint8_t> b = a;
  for (auto _ : state) {
    int r = std::memcmp(a.data(), b.data(), a.size());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.size()));
  state.SetLabel(std::string(bangku::namaJenis(jenisDari(state))));
}

void hitungKotak(benchmark::State& state, const std::vector<RencanaKotak>& r) {
  int kelas[4] = {0, 0, 0, 0};
  for (const auto& k : r) ++kelas[k.kelas & 3];
  state.counters["kotak"] = static_cast<double>(r.size());
  state.counters["polos"] = kelas[1];
  state.counters["palet"] = kelas[2];
  state.counters["foto"] = kelas[3];
}

void BM_Rencanakan(benchmark::State& state) {
  const auto& a = gambar(jenisDari(state));
  PetaUbah peta = petaUbah({}, a, kLebar, kTinggi);
  std::vector<RencanaKotak> r;
  rencanakan(a, kLebar, kTinggi, peta, state.range(1) != 0, r);
  long awal = jumlahAlokasi.load();
  for (auto _ : state) {
    rencanakan(a, kLebar, kTinggi, peta, state.range(1) != 0, r);
    benchmark::DoNotOptimize(r.data());
  }
  laporAlokasi(state, awal);
  hitungKotak(state, r);
  state.SetLabel(std::string(bangku::namaJenis(jenisDari(state))) + (state.range(1) ? " abu" : ""));
}

// Classification of every tile on the calling thread alone (CPU cost of planning's main step).
void BM_GolongkanUrut(benchmark::State& state) {
  const auto& a = gambar(jenisDari(state));
  GridPetak g = gridPetak(kLebar, kTinggi);
  PinjamanTabel t = pinjamTabelWarna();
  for (auto _ : state) {
    for (int n = 0; n < g.jumlah(); ++n) {
      Golongan h = golongkan(a, kLebar, kotakKe(n, g.kolom, kLebar, kTinggi), false, *t);
      benchmark::DoNotOptimize(h);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLebar * kTinggi);
  state.SetLabel(std::string(bangku::namaJenis(jenisDari(state))));
}

// Encodes every planned box of a full change at one level, boxes in parallel on the pool.
void BM_KodekanSemua(benchmark::State& state) {
  const auto& a = gambar(jenisDari(state));
  const TingkatMutu& t = tingkatMutu[static_cast<std::size_t>(state.range(1))];
  const bool halus = state.range(2) != 0;
  PetaUbah peta = petaUbah({}, a, kLebar, kTinggi);
  std::vector<RencanaKotak> r = rencanakan(a, kLebar, kTinggi, peta, t.abu);
  std::vector<KotakJadi> jadi(r.size());
  std::size_t bita = 0;
  std::size_t jumlahKode[3] = {0, 0, 0};
  for (auto _ : state) {
    kolamKerja().jalankan(r.size(), [&](std::size_t i) {
      auto k = kodekan(a, kLebar, halus, r[i], t);
      if (k) jadi[i] = std::move(*k);
    });
    bita = 0;
    for (const auto& k : jadi) bita += k.isi.size() + 13;
  }
  for (const auto& k : jadi) ++jumlahKode[k.kode % 3];
  state.counters["bita"] = static_cast<double>(bita + 7);
  state.counters["kotak"] = static_cast<double>(r.size());
  state.counters["jpeg"] = static_cast<double>(jumlahKode[0]);
  state.counters["warna"] = static_cast<double>(jumlahKode[1]);
  state.counters["png"] = static_cast<double>(jumlahKode[2]);
  state.SetLabel(std::string(bangku::namaJenis(jenisDari(state))) + " " + std::string(t.nama) +
                 (halus ? " halus" : ""));
}

// The same work on the calling thread alone: its CPU time is the encoding cost of the frame.
void BM_KodekanUrut(benchmark::State& state) {
  const auto& a = gambar(jenisDari(state));
  const TingkatMutu& t = tingkatMutu[static_cast<std::size_t>(state.range(1))];
  PetaUbah peta = petaUbah({}, a, kLebar, kTinggi);
  std::vector<RencanaKotak> r = rencanakan(a, kLebar, kTinggi, peta, t.abu);
  std::size_t bita = 0;
  for (const auto& k : r) benchmark::DoNotOptimize(kodekan(a, kLebar, false, k, t));
  long awal = jumlahAlokasi.load();
  for (auto _ : state) {
    bita = 7;
    for (const auto& k : r) {
      auto j = kodekan(a, kLebar, false, k, t);
      if (j) bita += j->isi.size() + 13;
    }
  }
  laporAlokasi(state, awal);
  state.counters["alokasi_per_kotak"] = state.counters["alokasi"] / static_cast<double>(r.size());
  state.counters["bita"] = static_cast<double>(bita);
  state.SetLabel(std::string(bangku::namaJenis(jenisDari(state))) + " " + std::string(t.nama));
}

BENCHMARK(BM_PetaUbahSama)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcmpSama)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rencanakan)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_GolongkanUrut)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KodekanSemua)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}, {0}})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_KodekanUrut)->ArgsProduct({{0, 1, 2}, {1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavra

BENCHMARK_MAIN();

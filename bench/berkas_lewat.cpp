// File transfer end to end on loopback: relay, host agent (a still display, test-mode grant) and
// viewer session in one process. Upload (raw binary chunks with the host's window in flight, as
// both ends agree by default; and Base64 inside JSON, stop-and-wait, as before) and fetch (raw
// binary chunks, four in flight) report bytes per second; the 1 GiB fetch also reports how much the
// process's peak resident memory grew ("puncak_tambah_MiB"), which must stay flat.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "bantu/platform_kosong_uji.h"
#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "berkas/pengaturan_berkas.h"
#include "berkas/urus_file_penonton.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "penonton/penonton.h"
#include "platform/platform.h"
#include "relay/server_relay.h"
#include "tuan/agen_tuan.h"
#include "tuan/sesi_remote.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One value of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const std::string& kunci) {
  std::ifstream f("/proc/self/status");
  std::string baris;
  while (std::getline(f, baris)) {
    if (baris.starts_with(kunci + ":")) return std::stol(baris.substr(kunci.size() + 1));
  }
  return 0;
}

void tulisAcak(const fs::path& p, std::size_t n) {
  std::ofstream f(p, std::ios::binary);
  std::vector<char> buf(1 << 20);
  std::uint32_t v = 12345;
  for (std::size_t sisa = n; sisa > 0;) {
    for (auto& c : buf) {
      v = v * 1664525u + 1013904223u;
      c = static_cast<char>(v >> 24);
    }
    const std::size_t k = std::min(sisa, buf.size());
    f.write(buf.data(), static_cast<std::streamsize>(k));
    sisa -= k;
  }
}

// One still grey display; a clipboard that keeps nothing.
class PlatformDiam : public PlatformKosongUji {
 public:
  DaftarLayarAsli daftarLayar() override { return {{{0, 0, 64, 32}}, 0}; }
  MulaiTangkapAsli tangkapMulai(int) override {
    baru_ = true;
    return {0, true, {0, 0, 64, 32}};
  }
  int tangkapAmbil(std::span<std::uint8_t> tujuan, int, int) override {
    if (!baru_.exchange(false)) return 0;
    std::fill(tujuan.begin(), tujuan.end(), std::uint8_t{0x40});
    return 1;
  }

 private:
  std::atomic<bool> baru_{false};
};

// The whole system, started once for every benchmark.
struct Sistem {
  RelayLokalUji relay;
  fs::path f;
  PengaturanBerkas atur;
  std::unique_ptr<AgenTuan> tuan;
  std::jthread loop;
  std::shared_ptr<Penonton> p;
  bool biner = true;

  Sistem() {
    if (!relay.mulai({.awalan = "kavra-bench-berkas", .ping = 5s})) std::abort();
    f = relay.folder();
    atur.desktop = (f / "meja").string();
    atur.areaTempel = (f / "area").string();
    atur.sementara = (f / "sementara").string();
    aturPengaturanBerkas(atur);
    pasangPlatform(std::make_shared<PlatformDiam>());
    tuan = std::make_unique<AgenTuan>();
    tuan->mulai();
    if (!tungguSampai([this] { return tuan->cuplikan().status == "siap"; })) std::abort();
    sambung(true);
  }
  // A viewer session that takes up the binary upload chunks or not (then it uploads as a viewer
  // that never answers the offer does); a new one when that changes, since both ends read the
  // file settings when their file service is made.
  void sambung(bool b) {
    if (p && b == biner) return;
    if (p) {
      p->putuskan();
      loop = {};
      p.reset();
    }
    PengaturanBerkas a = atur;
    a.jawabBiner = b;
    aturPengaturanBerkas(a);
    auto s = sambungPenonton(tuan->cuplikan().kode);
    if (!s) std::abort();
    p = *s;
    biner = b;
    loop = std::jthread([v = p] { v->jalankan(); });
    const bool hidup = tungguSampai([&] { return p->cuplikan().lebar > 0; });
    if (!hidup) std::abort();
  }
  // The host's clipboard offers `path` to the session, as its clipboard watch would: only what
  // it offered may be fetched.
  void bagikan(const fs::path& path) {
    const nlohmann::json d = {{"jenis", "papan_file"}, {"daftar", {{{"path", path.string()}}}}};
    for (auto& se : tuan->semuaSesi()) se->fileCatatPapan(d.dump());
  }
  ~Sistem() {
    tuan = {};
    p->putuskan();
    loop = {};
    p.reset();
    relay.hentiRelay();
    pasangPlatform(nullptr);
    relay.henti();
  }
};

Sistem& sistem() {
  static Sistem* s = new Sistem;  // lives until the process ends
  return *s;
}

// Upload of range(0) MiB; range(1) 1: binary chunks, 0: "file_isi" (Base64 inside JSON, one
// chunk in flight), the upload of viewers and hosts that do not agree on chunks.
void BM_Unggah(benchmark::State& st) {
  auto& s = sistem();
  s.sambung(st.range(1) != 0);
  const auto n = static_cast<std::size_t>(st.range(0)) << 20;
  const fs::path asal = s.f / "unggah.bin";
  tulisAcak(asal, n);
  auto u = s.p->urusFile();
  for (auto _ : st) {
    auto r = u->kirimSatu(asal, static_cast<std::int64_t>(n), 1, 1);
    if (!r) st.SkipWithError(r.error().teks.c_str());
    st.PauseTiming();
    fs::remove_all(s.f / "area");
    st.ResumeTiming();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
  fs::remove(asal);
}
BENCHMARK(BM_Unggah)
    ->Args({16, 0})
    ->Args({64, 1})
    ->Args({256, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_Ambil(benchmark::State& st) {
  auto& s = sistem();
  s.sambung(true);
  const auto n = static_cast<std::size_t>(st.range(0)) << 20;
  const fs::path asal = s.f / "ambil.bin";
  tulisAcak(asal, n);
  s.bagikan(asal);
  auto u = s.p->urusFile();
  for (auto _ : st) {
    auto r = u->ambilSatu(asal.string(), s.f / "unduh");
    if (!r) st.SkipWithError(r.error().teks.c_str());
    st.PauseTiming();
    fs::remove_all(s.f / "unduh");
    st.ResumeTiming();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
  fs::remove(asal);
}
BENCHMARK(BM_Ambil)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 1 GiB fetch; the peak resident memory is reset first, so the counter is what the fetch
// itself added on top of the process at rest.
void BM_Ambil1GiBMemori(benchmark::State& st) {
  auto& s = sistem();
  const std::size_t n = std::size_t{1} << 30;
  const fs::path asal = s.f / "satu-gib.bin";
  tulisAcak(asal, n);
  s.sambung(true);
  s.bagikan(asal);
  auto u = s.p->urusFile();
  double tambah = 0;
  for (auto _ : st) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long sebelum = statusKiB("VmRSS");
    auto r = u->ambilSatu(asal.string(), s.f / "unduh");
    if (!r) st.SkipWithError(r.error().teks.c_str());
    tambah = static_cast<double>(statusKiB("VmHWM") - sebelum) / 1024.0;
    st.PauseTiming();
    fs::remove_all(s.f / "unduh");
    st.ResumeTiming();
  }
  st.counters["puncak_tambah_MiB"] = tambah;
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * n));
  fs::remove(asal);
}
BENCHMARK(BM_Ambil1GiBMemori)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kavra

BENCHMARK_MAIN();

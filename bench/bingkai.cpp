// Frame write and read over a socket pair: 1 MiB binary frames through Penulis and Pembaca next
// to plain writes and reads of the same bytes, and encode plus decode of a control frame.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <thread>

#include "jaringan/pasangan_soket.h"
#include "protokol/bingkai.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"

namespace kavra {
namespace {

constexpr std::size_t kUkuran = 1 << 20;

using Pasangan = PasanganSoket;

void BM_BingkaiBiner1MiB(benchmark::State& state) {
  Pasangan p;
  Penulis w(p.a);
  Pembaca r(p.b);
  std::vector<std::uint8_t> isi(kUkuran, 0x42);
  for (auto _ : state) {
    // A failed write shows as the read below failing.
    std::jthread t([&] { abaikan(w.TulisBiner("remote_layar", 99, isi)); });
    auto m = r.Baca();
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUkuran));
}
BENCHMARK(BM_BingkaiBiner1MiB)->UseRealTime();

void BM_SoketPolos1MiB(benchmark::State& state) {
  Pasangan p;
  std::vector<std::uint8_t> isi(kUkuran, 0x42), terima(kUkuran);
  for (auto _ : state) {
    // The socket pair is local to this process and does not fail here.
    std::jthread t([&] { abaikan(p.a->tulis(isi)); });
    std::size_t n = 0;
    while (n < kUkuran) n += *p.b->baca(std::span(terima).subspan(n));
    benchmark::DoNotOptimize(terima.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUkuran));
}
BENCHMARK(BM_SoketPolos1MiB)->UseRealTime();

void BM_PesanKendaliKodeDanUrai(benchmark::State& state) {
  Pesan p;
  p.Jenis = "remote_input";
  p.ID = 1234567890123ULL;
  p.Teks = R"({"t":"m","x":812,"y":433,"b":1,"d":true,"n":1,"mod":0})";
  for (auto _ : state) {
    auto b = bingkaiJson(p);
    auto badan = std::make_shared<std::vector<std::uint8_t>>(b->begin() + 5, b->end());
    auto q = uraiBadan((*b)[4], std::move(badan));
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_PesanKendaliKodeDanUrai);

}  // namespace
}  // namespace kavra

BENCHMARK_MAIN();

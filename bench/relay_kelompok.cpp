// Relays sharing their codes through Redis: host registrations per second spread over three
// relays against one relay with Redis and one without, and the resident memory of the kavra-relay
// program per idle host with Redis against without.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bantu/klien_relay_uji.h"
#include "bantu/port_uji.h"
#include "bantu/proses_uji.h"
#include "bantu/redis_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/format.h"
#include "dasar/log.h"
#include "relay/jenis_dengar.h"
#include "relay/server_relay.h"

namespace kavra {
namespace {

using ms = std::chrono::milliseconds;
namespace fs = std::filesystem;

// Settings for an in-process relay on a free loopback port with one I/O thread and statistics off.
// The per-address limits are raised to 100,000, well above the 3,000 hosts registered below, all
// from 127.0.0.1. With `redis`, the relay also gets the Redis URL, a node address on a free port
// and the secret file written by the local Redis helper; without it, none of these are set.
PengaturanRelay aturRelay(const RedisLokalUji* redis) {
  PengaturanRelay a;
  a.tcp = "127.0.0.1:0";
  a.benang = 1;
  a.statistik = ms(0);
  a.tautanPerAlamat = 100'000;
  a.belumSalamPerAlamat = 100'000;
  if (redis) {
    a.redis = redis->url();
    a.simpul = "127.0.0.1:0";
    a.rahasiaSimpul = redis->tulisRahasia().string();
  }
  return a;
}

// Registers `n` hosts, round robin over `port`, from 8 threads; returns the hosts (kept open).
std::vector<std::unique_ptr<KlienRelayUji>> daftarkan(const std::vector<std::uint16_t>& port,
                                                      int n) {
  // One slot per host, filled by index, so no two threads write the same element and the vector
  // never grows while they run. Host i goes to port[i % port.size()]: with three relays, host 4
  // goes to port[1]. Thread b takes hosts b, b+8, b+16, …, so 3,000 hosts give each of the 8
  // threads 375. A failed connect or greeting aborts the whole program.
  std::vector<std::unique_ptr<KlienRelayUji>> tuan(static_cast<std::size_t>(n));
  std::vector<std::thread> benang;
  for (int b = 0; b < 8; ++b) {
    benang.emplace_back([&, b] {
      for (int i = b; i < n; i += 8) {
        auto k = KlienRelayUji::tcp(port[static_cast<std::size_t>(i) % port.size()]);
        if (!k || !k->salamTuan(susunTeks("KAVR!%d", i))) std::abort();
        tuan[static_cast<std::size_t>(i)] = std::move(k);
      }
    });
  }
  // All slots are filled only once every thread has joined.
  for (auto& t : benang) t.join();
  return tuan;
}

// Arg: relays (0: one relay without Redis).
void BM_PendaftaranPerDetik(benchmark::State& state) {
  // This check also skips the Arg(0) case, which itself needs no Redis.
  if (!RedisLokalUji::ada()) return state.SkipWithError("redis-server tidak terpasang");
  // The relays' lines go to a file, not between the figures.
  logBuka((std::filesystem::temp_directory_path() / "bangku_relay_kelompok.log").string());
  const int relay = static_cast<int>(state.range(0));
  constexpr int kTuan = 3000;
  for (auto _ : state) {
    // Starting Redis and the relays stays outside the benchmark's timing. The rate below is taken
    // from its own clock around daftarkan alone.
    state.PauseTiming();
    RedisLokalUji redis;
    if (relay > 0 && !redis.mulai()) return state.SkipWithError("redis tidak mulai");
    std::vector<std::unique_ptr<ServerRelay>> server;
    std::vector<std::uint16_t> port;
    // Arg 0 still starts one relay, without Redis; Arg 1 starts one relay with Redis.
    for (int i = 0; i < std::max(relay, 1); ++i) {
      server.push_back(std::make_unique<ServerRelay>(aturRelay(relay > 0 ? &redis : nullptr)));
      if (!server.back()->mulai()) return state.SkipWithError("relay tidak mulai");
      port.push_back(server.back()->port(JenisDengar::Tcp));
    }
    // The first renewal has announced each relay.
    std::this_thread::sleep_for(ms(200));
    state.ResumeTiming();
    const auto awal = std::chrono::steady_clock::now();
    auto tuan = daftarkan(port, kTuan);
    const double detik =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - awal).count();
    state.PauseTiming();
    // For example, 3,000 hosts registered in 1.5 s give 2,000 registrations per second.
    state.counters["pendaftaran_per_detik"] = kTuan / detik;
    // Hosts are closed before their relays stop, and the relays stop before redis leaves scope;
    // all of this is outside the timing.
    tuan.clear();
    server.clear();
    state.ResumeTiming();
  }
}

// Arg: 1 with Redis, 0 without.
void BM_MemoriTuanDiam(benchmark::State& state) {
  if (!RedisLokalUji::ada()) return state.SkipWithError("redis-server tidak terpasang");
  const bool pakaiRedis = state.range(0) != 0;
  constexpr int kTuan = 1000;
  for (auto _ : state) {
    RedisLokalUji redis;
    if (!redis.mulai()) return state.SkipWithError("redis tidak mulai");
    const std::uint16_t tcp = portBebas();
    // The relay runs as a separate program so its resident memory can be read by pid. Redis is
    // started in both cases, but only with pakaiRedis does the relay get --redis, a node port and
    // the secret.
    std::vector<std::string> argv{
        KAVRA_PROGRAM_RELAY,   "--tcp",  susunTeks("127.0.0.1:%d", tcp), "--threads", "1",
        "--links-per-address", "100000", "--ungreeted-per-address",      "100000"};
    if (pakaiRedis) {
      for (const auto& a : {std::string("--redis"), redis.url(), std::string("--node"),
                            susunTeks("127.0.0.1:%d", portBebas()), std::string("--node-secret"),
                            redis.tulisRahasia().string()}) {
        argv.push_back(a);
      }
    }
    ProsesUji relay(argv, {}, (redis.folder() / "relay.log").string());
    // Waits up to 10 s for the relay's TCP port to accept connections.
    if (!tungguSampai([&] { return bisaSambung(tcp); }, ms(10000))) {
      return state.SkipWithError("relay tidak mulai");
    }
    std::this_thread::sleep_for(ms(300));
    const long awal = rssKiB(relay.pid());
    auto tuan = daftarkan({tcp}, kTuan);
    std::this_thread::sleep_for(ms(500));
    const long akhir = rssKiB(relay.pid());
    state.counters["rss_awal_KiB"] = double(awal);
    state.counters["rss_akhir_KiB"] = double(akhir);
    // For example, RSS rising from 8,000 to 12,000 KiB over 1,000 hosts gives 4 KiB per host.
    state.counters["per_tuan_KiB"] = double(akhir - awal) / kTuan;
    if (pakaiRedis) {
      auto info = redis.jalankan({"INFO", "memory"});
      if (info) {
        // The reply holds "used_memory:" followed by a byte count. The 12-character label is
        // skipped, stod reads the number that follows, and the result is divided by 1,024 to give
        // KiB.
        auto i = info->teks.find("used_memory:");
        if (i != std::string::npos) {
          state.counters["redis_used_KiB"] = std::stod(info->teks.substr(i + 12)) / 1024.0;
        }
      }
    }
    tuan.clear();
    relay.henti();
  }
}

// Real time is used because the registering work runs on 8 threads of their own and on the relays'
// threads, not on the benchmark thread.
BENCHMARK(BM_PendaftaranPerDetik)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoriTuanDiam)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavra

BENCHMARK_MAIN();

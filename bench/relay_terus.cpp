// Relay forwarding on loopback. Throughput of 64 KiB binary frames host -> relay -> viewer and
// the same over a direct socket, with one I/O thread and with one per core; the same through the
// relay encrypted end to end (the host seals each frame in place, the viewer opens it, keys from
// an XX handshake) and its share of the plain throughput; the total throughput
// of 8 sessions at once next to one session; the one-way latency of a small frame host -> viewer
// and viewer -> host (median and p99 in microseconds); the resident memory of the kavra-relay
// program with 1,000 idle hosts.
// Across two relays sharing one real redis-server (host on relay A, viewer on relay B, frames
// over the TLS link B dials to A): the same throughput, its share of one relay's and of a direct
// socket's, the small-frame latency both ways in turns with one relay's (and the latency added),
// and the time from a viewer's greeting to its "siap" (the Redis look-up and the TLS dial
// included) next to the same on one relay with Redis. Skipped without redis-server.
// The TLS of the relay links alone on a loopback pair (PSK contexts of the links): 64 KiB chunks
// one way through AliranTls and through asio's SSL stream.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "bantu/redis_lokal_uji.h"
#include "jaringan/koneksi_tcp.h"
#include "jaringan/pendengar_tcp.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"
#include "relay/aliran_tls.h"
#include "relay/jenis_dengar.h"
#include "relay/server_relay.h"
#include "relay/tls_simpul.h"
#include "sandi/jabat_xx.h"
#include "sandi/saluran_sandi.h"

extern char** environ;

namespace kavra {
namespace {

using Jam = std::chrono::steady_clock;

struct Ujung {
  std::shared_ptr<KoneksiTcp> k;
  std::shared_ptr<Penulis> tulis;
  std::unique_ptr<Pembaca> baca;
  explicit Ujung(std::shared_ptr<KoneksiTcp> kk)
      : k(kk), tulis(std::make_shared<Penulis>(kk)), baca(std::make_unique<Pembaca>(kk)) {}
};

Ujung hubungi(std::uint16_t port) {
  auto k = KoneksiTcp::hubungi("127.0.0.1", port, std::chrono::milliseconds(2000));
  if (!k) std::abort();
  return Ujung(*k);
}

Pesan halo(bool tuan, const std::string& kode) {
  Pesan p;
  p.Jenis = "halo_tamu";
  p.Toko = "KAVR!bench";
  p.Fitur = tuan ? std::vector<std::string>{"remote", "kavr"} : std::vector<std::string>{"lihat"};
  p.Teks = tuan ? nlohmann::json{{"kode_lama", ""}, {"komputer", "b"}, {"os", "L"}}.dump()
                : nlohmann::json{{"kode", kode}, {"komputer", "v"}, {"opsi", ""}}.dump();
  return p;
}

// A host and a viewer paired through the relay, or two ends of one direct connection. Once
// sandikan() ran, the host seals through `segel` and the viewer opens with `buka`.
struct Pasangan {
  std::unique_ptr<ServerRelay> relay;
  std::unique_ptr<Ujung> tuan, penonton;
  std::uint64_t id = 1;
  std::shared_ptr<PenulisSandi> segel;
  std::optional<SandiArah> buka;
};

// Settings of a relay on a free loopback port with `benang` I/O threads (0: one per core).
PengaturanRelay aturRelay(unsigned benang) {
  PengaturanRelay a;
  a.tcp = "127.0.0.1:0";
  a.benang = benang;
  a.statistik = std::chrono::milliseconds(0);
  a.ping = std::chrono::minutes(10);
  a.diam = std::chrono::minutes(10);
  return a;
}

std::unique_ptr<ServerRelay> mulaiRelay(const PengaturanRelay& a) {
  auto r = std::make_unique<ServerRelay>(a);
  if (!r->mulai()) std::abort();
  return r;
}

std::unique_ptr<ServerRelay> relayBaru(unsigned benang) { return mulaiRelay(aturRelay(benang)); }

// A redis-server and two relays sharing their codes through it; the relays stop before Redis.
struct Kelompok {
  RedisLokalUji redis;
  std::unique_ptr<ServerRelay> a, b;

  ~Kelompok() {
    a.reset();
    b.reset();
  }
};

// Null when redis-server is not installed.
std::unique_ptr<Kelompok> kelompokBaru(unsigned benang) {
  if (!RedisLokalUji::ada()) return nullptr;
  auto k = std::make_unique<Kelompok>();
  if (!k->redis.mulai()) std::abort();
  auto a = aturRelay(benang);
  a.redis = k->redis.url();
  a.simpul = "127.0.0.1:0";
  a.rahasiaSimpul = k->redis.tulisRahasia().string();
  k->a = mulaiRelay(a);
  k->b = mulaiRelay(a);
  return k;
}

// A host registered with the relay on `port`; `kode` gets its code. A relay whose Redis link is
// not up yet refuses hosts for a moment: tried again then.
std::unique_ptr<Ujung> daftarTuan(std::uint16_t port, std::string* kode) {
  for (int coba = 0; coba < 200; ++coba) {
    if (coba > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto t = std::make_unique<Ujung>(hubungi(port));
    abaikan(t->tulis->Tulis(halo(true, "")));  // a failed write shows as the read below failing
    auto siap = t->baca->Baca();
    if (siap && siap->Jenis == "siap") {
      *kode = nlohmann::json::parse(siap->Teks)["kode"];
      return t;
    }
  }
  std::abort();
}

// A viewer admitted by the relay on `port` for `kode`, its "siap" read.
std::unique_ptr<Ujung> salamPenonton(std::uint16_t port, const std::string& kode) {
  auto v = std::make_unique<Ujung>(hubungi(port));
  abaikan(v->tulis->Tulis(halo(false, kode)));  // seen by the read below
  auto siap = v->baca->Baca();
  if (!siap || siap->Jenis != "siap") std::abort();
  return v;
}

// A host registered with the relay on `port` and a viewer paired with it through the relay on
// `portPenonton` (0: the same relay).
Pasangan pasangkan(std::uint16_t port, std::uint16_t portPenonton = 0) {
  Pasangan p;
  std::string kode;
  p.tuan = daftarTuan(port, &kode);
  p.penonton = salamPenonton(portPenonton ? portPenonton : port, kode);
  auto mulai = p.tuan->baca->Baca();
  if (!mulai || mulai->Jenis != "remote_mulai") std::abort();
  p.id = mulai->ID;
  return p;
}

// Host on relay A, viewer on relay B.
Pasangan lewatDuaRelay(const Kelompok& k) {
  return pasangkan(k.a->port(JenisDengar::Tcp), k.b->port(JenisDengar::Tcp));
}

Pasangan lewatRelay(unsigned benang) {
  auto relay = relayBaru(benang);
  Pasangan p = pasangkan(relay->port(JenisDengar::Tcp));
  p.relay = std::move(relay);
  return p;
}

// Session keys from an XX handshake between fresh identities: the viewer initiates, as in a
// session.
void sandikan(Pasangan& p) {
  auto i = JabatXX::pemrakarsa(*buatPasanganKunci(), kPrologSandi);
  auto r = JabatXX::penanggap(*buatPasanganKunci(), kPrologSandi);
  if (!i || !r || !r->baca(*i->tulis()) || !i->baca(*r->tulis()) || !r->baca(*i->tulis()) ||
      !r->selesai()) {
    std::abort();
  }
  auto [kirim, terimaTuan] = r->pisah();
  auto [kirimPenonton, terima] = i->pisah();
  p.segel = std::make_shared<PenulisSandi>(p.tuan->tulis, std::move(kirim));
  p.buka.emplace(std::move(terima));
}

Pasangan lewatRelaySandi(unsigned benang) {
  Pasangan p = lewatRelay(benang);
  sandikan(p);
  return p;
}

Pasangan langsung() {
  Pasangan p;
  auto d = PendengarTcp::dengar("127.0.0.1", 0);
  p.tuan = std::make_unique<Ujung>(hubungi((*d)->port()));
  p.penonton = std::make_unique<Ujung>(*(*d)->terima());
  return p;
}

// `n` frames of 64 KiB from the host, each read whole (and opened) by the viewer. Sealed
// frames are sealed in place in the host's frame buffer, as the host does.
void alirkan(Pasangan& p, int n) {
  constexpr std::size_t kUkuran = 64 << 10;
  static const std::vector<std::uint8_t> bin(kUkuran, 0x5a);
  std::thread penulis([&] {
    std::vector<std::uint8_t> bingkai(bin);
    for (int i = 0; i < n; ++i) {
      // A failed write is seen by the reader.
      if (p.segel) {
        abaikan(p.segel->TulisBinerUbah("remote_layar", p.id, bingkai));
      } else {
        abaikan(p.tuan->tulis->TulisBiner("remote_layar", p.id, bin));
      }
    }
  });
  for (int i = 0; i < n; ++i) {
    auto m = p.penonton->baca->Baca();
    if (!m || (p.buka && !bukaPesan(*p.buka, *m)) || m->Bin.size() != kUkuran) std::abort();
  }
  penulis.join();
}

void terus(benchmark::State& state, Pasangan p) {
  constexpr int kPerPutaran = 256;
  for (auto _ : state) alirkan(p, kPerPutaran);
  state.SetBytesProcessed(state.iterations() * kPerPutaran * std::int64_t(64 << 10));
}

double detikCpuProses() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Frames per session and turn when sessions are measured in turns.
constexpr int kPerGiliran = 64;

// Streams kPerGiliran frames through each of `sesi` in turn within every iteration, so a busy
// machine weighs on all of them alike; the seconds each took in all.
// With `cpu`, also the process's CPU seconds spent on each.
template <std::size_t N>
std::array<double, N> bergiliran(benchmark::State& state, std::array<Pasangan*, N> sesi,
                                 std::array<double, N>* cpu = nullptr) {
  std::array<double, N> detik{};
  for (auto _ : state) {
    for (std::size_t i = 0; i < N; ++i) {
      const auto awal = Jam::now();
      const double cpuAwal = detikCpuProses();
      alirkan(*sesi[i], kPerGiliran);
      detik[i] += std::chrono::duration<double>(Jam::now() - awal).count();
      if (cpu) (*cpu)[i] += detikCpuProses() - cpuAwal;
    }
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{N} * kPerGiliran *
                          std::int64_t(64 << 10));
  return detik;
}

// The throughput in MB/s of a session measured by bergiliran for `detik` seconds.
double mbps(const benchmark::State& state, double detik) {
  return static_cast<double>(state.iterations()) * kPerGiliran * double(64 << 10) / detik / 1e6;
}

// Argument: I/O threads of the relay (0: one per core).
void BM_Terus64KiB_Relay(benchmark::State& s) {
  terus(s, lewatRelay(static_cast<unsigned>(s.range(0))));
}
void BM_Terus64KiB_Langsung(benchmark::State& s) { terus(s, langsung()); }
void BM_Terus64KiB_Sandi(benchmark::State& s) {
  terus(s, lewatRelaySandi(static_cast<unsigned>(s.range(0))));
}

// Relay and direct socket in turns within each iteration, so a busy machine weighs on both
// alike; "nisbah" is the relay's throughput as a share of the direct socket's. Argument: I/O
// threads of the relay (0: one per core).
void BM_Terus64KiB_Nisbah(benchmark::State& state) {
  auto relay = lewatRelay(static_cast<unsigned>(state.range(0)));
  auto lurus = langsung();
  std::array<double, 2> cpu{};
  const auto [detikRelay, detikLangsung] = bergiliran<2>(state, {&relay, &lurus}, &cpu);
  state.counters["nisbah"] = detikLangsung / detikRelay;
  // CPU time the relay adds per MiB forwarded (the whole process's, less the direct socket's
  // for the same bytes): hardly moved by other load on the machine, unlike the share above.
  const double mib = double(state.iterations()) * kPerGiliran / 16.0;
  state.counters["relay_cpu_us_MiB"] = (cpu[0] - cpu[1]) / mib * 1e6;
}

// Plain and encrypted sessions through one relay in turns within each iteration; "nisbah" is
// the encrypted throughput as a share of the plain one. Argument: I/O threads of the relay (0:
// one per core).
void BM_Terus64KiB_SandiNisbah(benchmark::State& state) {
  auto relay = relayBaru(static_cast<unsigned>(state.range(0)));
  Pasangan polos = pasangkan(relay->port(JenisDengar::Tcp));
  Pasangan sandi = pasangkan(relay->port(JenisDengar::Tcp));
  sandikan(sandi);
  const auto [detikPolos, detikSandi] = bergiliran<2>(state, {&polos, &sandi});
  state.counters["polos_MBps"] = mbps(state, detikPolos);
  state.counters["sandi_MBps"] = mbps(state, detikSandi);
  state.counters["nisbah"] = detikPolos / detikSandi;
}

// Arguments: I/O threads of the relay (0: one per core) and sessions streaming at once through
// it, each with its own writing and reading thread. Bytes are the total of all sessions.
void BM_SesiSerentak64KiB(benchmark::State& state) {
  auto relay = relayBaru(static_cast<unsigned>(state.range(0)));
  const auto jumlah = static_cast<int>(state.range(1));
  std::vector<Pasangan> sesi;
  for (int i = 0; i < jumlah; ++i) sesi.push_back(pasangkan(relay->port(JenisDengar::Tcp)));
  constexpr int kPerSesi = 128;
  for (auto _ : state) {
    std::vector<std::thread> t;
    for (auto& p : sesi) t.emplace_back([&p] { alirkan(p, kPerSesi); });
    for (auto& x : t) x.join();
  }
  state.SetBytesProcessed(state.iterations() * jumlah * kPerSesi * std::int64_t(64 << 10));
  sesi.clear();
}

// One small frame through `p`, host -> viewer or (`balik`) viewer -> host: write-to-read on the
// same clock, in microseconds.
double sampelLatensi(Pasangan& p, bool balik) {
  static const std::vector<std::uint8_t> kecil(32, 1);
  auto t0 = Jam::now();
  // A failed write is seen by the read below.
  if (balik) {
    abaikan(p.penonton->tulis->TulisBiner("remote_input", 0, kecil));
  } else {
    abaikan(p.tuan->tulis->TulisBiner("remote_layar", p.id, kecil));
  }
  auto m = (balik ? p.tuan : p.penonton)->baca->Baca();
  auto t1 = Jam::now();
  if (!m) std::abort();
  return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// Sorts `us`; returns its median and 99th percentile.
std::pair<double, double> persentil(std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

// One small frame at a time; "median_us" and "p99_us" over the iterations.
void latensi(benchmark::State& state, Pasangan p, bool balik) {
  std::vector<double> us;
  for (auto _ : state) us.push_back(sampelLatensi(p, balik));
  auto [median, p99] = persentil(us);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = p99;
}

// Arguments: I/O threads of the relay (0: one per core) and the direction (1: viewer -> host).
void BM_LatensiKecil_Relay(benchmark::State& s) {
  latensi(s, lewatRelay(static_cast<unsigned>(s.range(0))), s.range(1) != 0);
}
// Argument: the direction (1: from the accepted end to the dialling one).
void BM_LatensiKecil_Langsung(benchmark::State& s) { latensi(s, langsung(), s.range(0) != 0); }

// Two relays in this process sharing one redis-server: the host on A, the viewer on B, so every
// frame also crosses the TLS link between them. Argument: I/O threads of each relay (0: one per
// core).
void BM_Terus64KiB_DuaRelay(benchmark::State& s) {
  auto k = kelompokBaru(static_cast<unsigned>(s.range(0)));
  if (!k) {
    s.SkipWithError("redis-server tidak terpasang");
    return;
  }
  terus(s, lewatDuaRelay(*k));
}

// Two relays, one relay (host and viewer both on A) and a direct socket in turns within each
// iteration. "nisbah" is the two relays' throughput as a share of one relay's, "nisbah_langsung"
// as a share of the direct socket's. Argument: I/O threads of each relay (0: one per core).
void BM_Terus64KiB_DuaRelayNisbah(benchmark::State& state) {
  auto k = kelompokBaru(static_cast<unsigned>(state.range(0)));
  if (!k) {
    state.SkipWithError("redis-server tidak terpasang");
    return;
  }
  Pasangan dua = lewatDuaRelay(*k);
  Pasangan satu = pasangkan(k->a->port(JenisDengar::Tcp));
  Pasangan lurus = langsung();
  const auto [detikDua, detikSatu, detikLangsung] = bergiliran<3>(state, {&dua, &satu, &lurus});
  state.counters["dua_MBps"] = mbps(state, detikDua);
  state.counters["satu_MBps"] = mbps(state, detikSatu);
  state.counters["langsung_MBps"] = mbps(state, detikLangsung);
  state.counters["nisbah"] = detikSatu / detikDua;
  state.counters["nisbah_langsung"] = detikLangsung / detikDua;
}

// Arguments: I/O threads of each relay (0: one per core) and the direction (1: viewer -> host).
// Each iteration takes one sample through each session.
void BM_LatensiKecil_DuaRelay(benchmark::State& s) {
  auto k = kelompokBaru(static_cast<unsigned>(s.range(0)));
  if (!k) {
    s.SkipWithError("redis-server tidak terpasang");
    return;
  }
  // One relay's session (host and viewer both on A) in turns with the two relays' one, so a busy
  // machine weighs on both alike: "median_us" and "p99_us" are the two relays', "satu_*" one
  // relay's and "tambah_*" the difference.
  Pasangan dua = lewatDuaRelay(*k);
  Pasangan satu = pasangkan(k->a->port(JenisDengar::Tcp));
  const bool balik = s.range(1) != 0;
  std::vector<double> usDua, usSatu;
  for (auto _ : s) {
    usDua.push_back(sampelLatensi(dua, balik));
    usSatu.push_back(sampelLatensi(satu, balik));
  }
  auto [median, p99] = persentil(usDua);
  auto [medianSatu, p99Satu] = persentil(usSatu);
  s.counters["median_us"] = median;
  s.counters["p99_us"] = p99;
  s.counters["satu_median_us"] = medianSatu;
  s.counters["satu_p99_us"] = p99Satu;
  s.counters["tambah_median_us"] = median - medianSatu;
  s.counters["tambah_p99_us"] = p99 - p99Satu;
}

// A viewer's admission: from its greeting (connected already) to its "siap", in manual time;
// "median_ms" and "p99_ms" over the iterations. The host's "remote_mulai" and, once the viewer
// went, its "remote_henti" are read outside the sample, so one session runs at a time.
void salam(benchmark::State& state, const Kelompok& k, const ServerRelay& relayPenonton) {
  std::string kode;
  auto tuan = daftarTuan(k.a->port(JenisDengar::Tcp), &kode);
  const auto port = relayPenonton.port(JenisDengar::Tcp);
  std::vector<double> ms;
  for (auto _ : state) {
    auto v = std::make_unique<Ujung>(hubungi(port));
    auto t0 = Jam::now();
    abaikan(v->tulis->Tulis(halo(false, kode)));  // seen by the read below
    auto siap = v->baca->Baca();
    auto t1 = Jam::now();
    if (!siap || siap->Jenis != "siap") std::abort();
    const std::chrono::duration<double> d = t1 - t0;
    state.SetIterationTime(d.count());
    ms.push_back(d.count() * 1e3);
    auto mulai = tuan->baca->Baca();
    if (!mulai || mulai->Jenis != "remote_mulai") std::abort();
    v.reset();
    auto henti = tuan->baca->Baca();
    if (!henti || henti->Jenis != "remote_henti") std::abort();
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// Host on A, viewer greeting on B: a Redis look-up on B, the TLS dial to A and A's admission.
void BM_SalamLintasRelay(benchmark::State& s) {
  auto k = kelompokBaru(1);
  if (!k) {
    s.SkipWithError("redis-server tidak terpasang");
    return;
  }
  salam(s, *k, *k->b);
}

// Host and viewer both on A: a Redis look-up and the admission.
void BM_SalamSatuRelayRedis(benchmark::State& s) {
  auto k = kelompokBaru(1);
  if (!k) {
    s.SkipWithError("redis-server tidak terpasang");
    return;
  }
  salam(s, *k, *k->a);
}

// A loopback TCP pair under TLS with the relay links' PSK contexts, the writing end on one strand
// and the reading end on another of an io_context with `benang` threads (0: one per core).
// `Aliran` is AliranTls or asio's SSL stream.
template <class Aliran>
struct PasanganTls {
  using Untai = asio::strand<asio::io_context::executor_type>;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> kerja{
      io.get_executor()};
  Untai untaiTulis{asio::make_strand(io)}, untaiBaca{asio::make_strand(io)};
  KunciSimpul kunci{};
  asio::ssl::context ctxServer{asio::ssl::context::tls_server};
  asio::ssl::context ctxKlien{asio::ssl::context::tls_client};
  std::unique_ptr<Aliran> tulis, baca;
  std::vector<std::thread> benang;

  explicit PasanganTls(unsigned jumlahBenang) {
    const auto berkas =
        std::filesystem::temp_directory_path() / ("bangku_tls_" + std::to_string(getpid()));
    std::ofstream(berkas) << "rahasia-bangku-tls-0123456789\n";
    auto k = bacaRahasiaSimpul(berkas.string());
    std::filesystem::remove(berkas);
    if (!k || !pasangTlsSimpul(ctxServer, *k, true) || !pasangTlsSimpul(ctxKlien, *k, false)) {
      std::abort();
    }
    kunci = *k;
    asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
    asio::ip::tcp::socket s(untaiTulis);
    s.connect(a.local_endpoint());
    s.set_option(asio::ip::tcp::no_delay(true));
    auto t = a.accept(untaiBaca);
    t.set_option(asio::ip::tcp::no_delay(true));
    if constexpr (std::is_same_v<Aliran, AliranTls>) {
      tulis = std::make_unique<Aliran>(std::move(s), ctxKlien.native_handle());
      baca = std::make_unique<Aliran>(std::move(t), ctxServer.native_handle());
    } else {
      tulis = std::make_unique<Aliran>(std::move(s), ctxKlien);
      baca = std::make_unique<Aliran>(std::move(t), ctxServer);
    }
    if (jumlahBenang == 0) jumlahBenang = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < jumlahBenang; ++i) benang.emplace_back([this] { io.run(); });
    auto jk = asio::co_spawn(untaiTulis, jabat(*tulis, false), asio::use_future);
    auto js = asio::co_spawn(untaiBaca, jabat(*baca, true), asio::use_future);
    if (!jk.get() || !js.get()) std::abort();
  }

  ~PasanganTls() {
    tulis.reset();
    baca.reset();
    kerja.reset();
    for (auto& b : benang) b.join();
  }

  static asio::awaitable<bool> jabat(Aliran& a, bool server) {
    if constexpr (std::is_same_v<Aliran, AliranTls>) {
      auto h = co_await a.jabat(server);
      co_return h.has_value();
    } else {
      asio::error_code ec;
      co_await a.async_handshake(
          server ? asio::ssl::stream_base::server : asio::ssl::stream_base::client,
          asio::redirect_error(asio::use_awaitable, ec));
      co_return !ec;
    }
  }

  static asio::awaitable<bool> tulisPotongan(Aliran& a, int n) {
    static const std::vector<std::uint8_t> potongan(64 << 10, 0x5a);
    for (int i = 0; i < n; ++i) {
      asio::const_buffer b(potongan.data(), potongan.size());
      if constexpr (std::is_same_v<Aliran, AliranTls>) {
        auto h = co_await a.tulisSemua(std::span(&b, 1));
        if (!h) co_return false;
      } else {
        asio::error_code ec;
        co_await asio::async_write(a, b, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return false;
      }
    }
    co_return true;
  }

  static asio::awaitable<bool> bacaSemua(Aliran& a, std::size_t n) {
    std::vector<std::uint8_t> buf(64 << 10);
    while (n > 0) {
      if constexpr (std::is_same_v<Aliran, AliranTls>) {
        auto h = co_await a.bacaSebagian(buf);
        if (!h) co_return false;
        n -= std::min(n, *h);
      } else {
        asio::error_code ec;
        auto k = co_await a.async_read_some(asio::buffer(buf),
                                            asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return false;
        n -= std::min(n, k);
      }
    }
    co_return true;
  }

  // `n` chunks of 64 KiB from one end to the other.
  void alirkan(int n) {
    auto t = asio::co_spawn(untaiTulis, tulisPotongan(*tulis, n), asio::use_future);
    auto b = asio::co_spawn(untaiBaca, bacaSemua(*baca, std::size_t(n) << 16), asio::use_future);
    if (!t.get() || !b.get()) std::abort();
  }
};

// Argument: I/O threads (0: one per core). "MBps": the stream's throughput.
template <class Aliran>
void tlsTerus(benchmark::State& state) {
  PasanganTls<Aliran> p(static_cast<unsigned>(state.range(0)));
  constexpr int kPerPutaran = 256;
  auto t0 = Jam::now();
  for (auto _ : state) p.alirkan(kPerPutaran);
  const double detik = std::chrono::duration<double>(Jam::now() - t0).count();
  const double bita = double(state.iterations()) * kPerPutaran * double(64 << 10);
  state.counters["MBps"] = bita / detik / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(bita));
}

void BM_TlsAliran64KiB(benchmark::State& s) { tlsTerus<AliranTls>(s); }
void BM_TlsAsio64KiB(benchmark::State& s) { tlsTerus<asio::ssl::stream<asio::ip::tcp::socket>>(s); }

// Starts the kavra-relay program on a free port and reads that port from its log.
pid_t jalankanProgram(std::uint16_t* port) {
  int pipa[2];
  if (pipe(pipa) != 0) std::abort();
  posix_spawn_file_actions_t aksi;
  posix_spawn_file_actions_init(&aksi);
  posix_spawn_file_actions_adddup2(&aksi, pipa[1], 2);
  posix_spawn_file_actions_addclose(&aksi, pipa[0]);
  const char* argv[] = {KAVRA_PROGRAM_RELAY, "--tcp", "127.0.0.1:0", "--stats", "0", nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &aksi, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::abort();
  }
  close(pipa[1]);
  std::string log;
  char c;
  while (read(pipa[0], &c, 1) == 1) {
    log.push_back(c);
    auto i = log.find("tcp di 127.0.0.1:");
    if (c == '\n' && i != std::string::npos) {
      *port = static_cast<std::uint16_t>(std::stoi(log.substr(i + 17)));
      break;
    }
  }
  // Keep draining the log so the program never blocks on it.
  std::thread([fd = pipa[0]] {
    char b[4096];
    while (read(fd, b, sizeof b) > 0) {
    }
    close(fd);
  }).detach();
  return pid;
}

void BM_MemoriSeribuTuanDiam(benchmark::State& state) {
  for (auto _ : state) {
    std::uint16_t port = 0;
    pid_t pid = jalankanProgram(&port);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long awal = rssKiB(pid);
    std::vector<Ujung> tuan;
    tuan.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
      tuan.push_back(hubungi(port));
      abaikan(tuan.back().tulis->Tulis(halo(true, "")));  // seen by the read below
      if (!tuan.back().baca->Baca()) std::abort();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long akhir = rssKiB(pid);
    state.counters["rss_awal_KiB"] = double(awal);
    state.counters["rss_1000_KiB"] = double(akhir);
    state.counters["per_tautan_KiB"] = double(akhir - awal) / 1000.0;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

BENCHMARK(BM_Terus64KiB_Relay)
    ->ArgName("benang")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Terus64KiB_Langsung)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Terus64KiB_Sandi)
    ->ArgName("benang")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Terus64KiB_SandiNisbah)
    ->ArgName("benang")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Terus64KiB_Nisbah)
    ->ArgName("benang")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SesiSerentak64KiB)
    ->ArgNames({"benang", "sesi"})
    ->ArgsProduct({{1, 0}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatensiKecil_Relay)
    ->ArgNames({"benang", "balik"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->UseRealTime()
    ->Iterations(20000);
BENCHMARK(BM_LatensiKecil_Langsung)
    ->ArgName("balik")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Iterations(20000);
BENCHMARK(BM_Terus64KiB_DuaRelay)
    ->ArgName("benang")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Terus64KiB_DuaRelayNisbah)
    ->ArgName("benang")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatensiKecil_DuaRelay)
    ->ArgNames({"benang", "balik"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->UseRealTime()
    ->Iterations(20000);
BENCHMARK(BM_SalamLintasRelay)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalamSatuRelayRedis)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TlsAliran64KiB)
    ->ArgName("benang")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TlsAsio64KiB)
    ->ArgName("benang")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoriSeribuTuanDiam)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavra

BENCHMARK_MAIN();

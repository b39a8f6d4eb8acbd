/*
 * Runs the relay: it checks the settings, opens the listeners, then starts accept loops and
 * periodic upkeep as coroutines on the control strand and runs the io_context on a pool of
 * threads. Each accepted socket is bound to a strand of its own. It is checked against the
 * per-address caps unless it comes from a trusted proxy or another relay, and is then handed to
 * IntiRelay as a Tautan. Optional parts are a code store on disk, or Redis shared state with a TLS
 * node listener for a group of relays. henti undoes mulai: it posts the closing to the control
 * strand, gives the I/O threads three seconds, then joins them and waits for the store and the
 * Redis link.
 */
#include "relay/server_relay.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "dasar/acak.h"
#include "dasar/format.h"
#include "dasar/log.h"
#include "dasar/teks.h"
#include "relay/alamat_ip.h"
#include "relay/bersama_redis.h"
#include "relay/inti_relay.h"
#include "relay/klien_redis.h"
#include "relay/metrik.h"
#include "relay/tautan.h"
#include "relay/tls_simpul.h"

namespace kavra {
namespace {

using asio::use_awaitable;
using asio::ip::tcp;

// One bound listener; `port` is the port actually bound, so a requested port 0 ends up as the one
// the OS chose.
struct Pendengar {
  JenisDengar jenis;
  tcp::acceptor penerima;
  std::uint16_t port = 0;
  bool kepalaProksi = false;  // behind a TCP load balancer that sends PROXY headers
};

// The public listeners take ":PORT" as every IPv4 address; the proxy and metrics listeners,
// which must not be reached from outside, as loopback.
constexpr const char* kSemuaAlamat = "0.0.0.0";
// In dengar only the Http listener takes this as its default host; the metrics listener always
// does.
constexpr const char* kLoopback = "127.0.0.1";

// Fills a server context: TLS 1.2 at least and no renegotiation are set on the OpenSSL handle,
// then the chain and key are loaded, and SSL_CTX_check_private_key makes a mismatched pair fail at
// start rather than at the first handshake.
Hasil<void> muatTls(asio::ssl::context& ctx, const PengaturanRelay& a) {
  asio::error_code ec;
  ctx.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::single_dh_use,
                  ec);
  SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
  SSL_CTX_set_options(ctx.native_handle(), SSL_OP_NO_RENEGOTIATION);
  ctx.use_certificate_chain_file(a.sertifikat, ec);
  if (ec) return gagal(susunTeks("sertifikat %q: %s", a.sertifikat, ec.message()));
  ctx.use_private_key_file(a.kunci, asio::ssl::context::pem, ec);
  if (ec) return gagal(susunTeks("kunci %q: %s", a.kunci, ec.message()));
  if (SSL_CTX_check_private_key(ctx.native_handle()) != 1) {
    return gagal(susunTeks("kunci %q tidak cocok dengan sertifikat", a.kunci));
  }
  return {};
}

}  // namespace

// hardware_concurrency may report 0, hence the floor of 1; with benang 0 on an 8-core machine this
// gives 8.
unsigned jumlahBenang(const PengaturanRelay& p) {
  if (p.benang > 0) return p.benang;
  return std::max(1u, std::thread::hardware_concurrency());
}

// Rules are checked in order and the first that fails is returned. `statistik` alone may be zero,
// which turns the statistics line off in rawatBerkala; every other period must be positive.
Hasil<void> periksaPengaturan(const PengaturanRelay& a) {
  if (a.tcp.empty() && a.tls.empty() && a.https.empty() && a.http.empty()) {
    return gagal("tidak ada pendengar: beri --tcp, --tls, --https atau --http");
  }
  if ((!a.tls.empty() || !a.https.empty()) && (a.sertifikat.empty() || a.kunci.empty())) {
    return gagal("--tls dan --https memerlukan --cert dan --key");
  }
  using std::chrono::milliseconds;
  if (a.ping <= milliseconds(0) || a.diam <= milliseconds(0) || a.jabat <= milliseconds(0) ||
      a.jendelaCari <= milliseconds(0) || a.tertinggal <= milliseconds(0) ||
      a.statistik < milliseconds(0)) {
    return gagal("setiap jangka waktu harus lebih dari nol");
  }
  if (a.batasCari < 1) return gagal("batas pencarian kode harus sedikitnya 1");
  if (a.tautanPerAlamat < 1 || a.belumSalamPerAlamat < 1) {
    return gagal("batas tautan per alamat harus sedikitnya 1");
  }
  for (const auto& p : a.proksiTepercaya) {
    if (auto j = uraiJaringanIp(p); !j) return gagal("proksi tepercaya: " + j.error().teks);
  }
  if (a.bingkaiPenonton < 64 || a.bingkaiTuan < 64 || a.salam < 64 || a.json < 64) {
    return gagal("batas bingkai terlalu kecil");
  }
  if (a.simpanKode.count() <= 0 || a.kodeIngat < 1) {
    return gagal("kode harus disimpan sedikitnya satu jam dan untuk satu komputer");
  }
  // Each non-empty option counts as 1, so the shared mode needs all three or none.
  const int bersama = !a.redis.empty() + !a.simpul.empty() + !a.rahasiaSimpul.empty();
  if (bersama != 0 && bersama != 3) {
    return gagal("--redis, --node dan --node-secret hanya berlaku bersama-sama");
  }
  if (bersama == 3) {
    if (auto u = uraiUrlRedis(a.redis); !u) return gagal(u.error());
    auto bagian = pisahAlamat(a.simpul, "");
    // Other relays dial this address, so a wildcard host cannot stand in for it.
    if (!bagian || bagian->first.empty() || bagian->first == "0.0.0.0" || bagian->first == "::") {
      return gagal(susunTeks("--node %q harus alamat yang dapat dihubungi relay lain", a.simpul));
    }
    if (a.sewaSimpul <= milliseconds(0) || a.batasRedis <= milliseconds(0)) {
      return gagal("setiap jangka waktu harus lebih dari nol");
    }
  }
  std::size_t terbesar = std::max({a.bingkaiPenonton, a.bingkaiTuan, a.json});
  // A frame of the largest allowed size must still fit in the send queue above its threshold, with
  // 4096 bytes to spare.
  if (ambangAntrian(a) + terbesar + 4096 > a.antrian) {
    return gagal(
        susunTeks("antrian kirim %d B terlalu kecil untuk bingkai %d B", a.antrian, terbesar));
  }
  return {};
}

// Threads: every I/O thread runs `io`. Each link has a strand of its own; the listeners, the
// upkeep timer and the stop run on the strand `kendali`, each metrics request on a fresh one.
struct ServerRelay::Isi {
  // Members are built in declaration order, so `atur` is ready before `io` takes its thread count
  // as a concurrency hint and before `inti` reads it; `rawat` follows `kendali`, the strand it is
  // bound to.
  explicit Isi(PengaturanRelay a)
      : atur(std::move(a)),
        io(static_cast<int>(jumlahBenang(atur))),
        inti(io, atur),
        kendali(asio::make_strand(io)),
        rawat(kendali) {}

  asio::awaitable<void> terimaSemua(Pendengar& d);
  asio::awaitable<void> terimaMetrik();
  Hasil<void> dengarMetrik(const std::string& alamat);
  asio::awaitable<void> rawatBerkala();
  asio::awaitable<void> perbaruiBerkala();
  // Relays sharing their codes: the node listener, the Redis link and the shared state.
  Hasil<void> mulaiBersama();
  Hasil<void> dengar(JenisDengar jenis, const std::string& alamat);

  PengaturanRelay atur;
  std::unique_ptr<SimpanKode> simpan;  // outlives the I/O threads, which write into it
  KunciSimpul kunciSimpul{};           // read by the node links' TLS
  // The server side secures the node listener; the client side is given to inti for dialing the
  // other relays.
  std::optional<asio::ssl::context> tlsSimpul, tlsSimpulKeluar;
  asio::io_context io;
  IntiRelay inti;
  asio::strand<asio::io_context::executor_type> kendali;
  std::optional<asio::ssl::context> tls;
  // Held by pointer so the references the accept coroutines keep stay valid when the vector grows.
  std::vector<std::unique_ptr<Pendengar>> pendengar;
  // Empty when no metrics address was given or binding it failed; terimaMetrik loops only while it
  // is set and open.
  std::optional<tcp::acceptor> metrik;
  std::uint16_t portMetrik = 0;
  asio::steady_timer rawat;
  asio::steady_timer perbarui{kendali};
  std::vector<std::thread> benang;
  // Lets henti wait for the threads with a time limit instead of blocking in join.
  std::atomic<unsigned> berjalan{0};  // I/O threads not yet returned
  std::promise<void> janji;           // set by the last I/O thread to return
  std::future<void> selesai;
  // Set in mulai before any coroutine starts and cleared on `kendali` in henti; the periodic
  // coroutines check it after each wait.
  bool jalan = false;
  // Last, so they go first: after the I/O threads have joined, before what the I/O used. The
  // Redis link goes before the shared state its last answers still reach.
  std::unique_ptr<BersamaRedis> bersama;
  std::unique_ptr<KlienRedis> redis;
};

// The node listener is opened by dengar after the public ones, so pendengar.back() below is that
// listener.
Hasil<void> ServerRelay::Isi::mulaiBersama() {
  auto url = uraiUrlRedis(atur.redis);
  if (!url) return gagal(url.error());
  auto kunci = bacaRahasiaSimpul(atur.rahasiaSimpul);
  if (!kunci) return gagal(kunci.error());
  kunciSimpul = *kunci;
  tlsSimpul.emplace(asio::ssl::context::tls_server);
  tlsSimpulKeluar.emplace(asio::ssl::context::tls_client);
  if (auto ok = pasangTlsSimpul(*tlsSimpul, kunciSimpul, true); !ok) return ok;
  if (auto ok = pasangTlsSimpul(*tlsSimpulKeluar, kunciSimpul, false); !ok) return ok;
  if (auto ok = dengar(JenisDengar::Simpul, atur.simpul); !ok) return ok;
  // The others dial the host as given, on the port actually bound.
  std::string alamat =
      atur.simpul.substr(0, atur.simpul.rfind(':')) + ":" + std::to_string(pendengar.back()->port);
  std::array<std::uint8_t, 8> acak;
  acakIsi(acak);
  BersamaRedis::Pengaturan b;
  // Eight random bytes give a 16-character hex id for this relay.
  b.id = heksa(acak);
  b.alamat = alamat;
  b.sewa = atur.sewaSimpul;
  b.simpan = atur.simpanKode;
  b.batasCari = atur.batasCari;
  b.jendelaCari = atur.jendelaCari;
  url->sambung = url->perintah = atur.batasRedis;
  const std::string namaRedis = susunTeks("%s:%d", url->host, url->port);
  redis = std::make_unique<KlienRedis>(*url);
  auto& stat = inti.statistik();
  // Starts unhealthy until the Redis link reports that it is connected.
  stat.redisSehat = 0;
  // `stat` belongs to `inti`, which is declared before `redis` and so destroyed after it.
  redis->saatBerubah([&stat, namaRedis](bool sehat, const std::string& sebab) {
    stat.redisSehat = sehat ? 1 : 0;
    if (sehat) {
      catatf("kavra-relay: redis %s tersambung", namaRedis);
    } else {
      catatf(
          "kavra-relay: redis %s tidak terjangkau (%s); komputer baru ditolak sampai redis "
          "kembali",
          namaRedis, sebab);
    }
  });
  bersama = std::make_unique<BersamaRedis>(*redis, stat, b);
  inti.pasangBersama(*bersama, *tlsSimpulKeluar);
  catatf("relay %s berbagi kode lewat redis %s; relay lain menghubunginya di %s", b.id, namaRedis,
         alamat);
  return {};
}

// Renews at once, then every third of the lease: with sewaSimpul 30 s it runs every 10 s. It ends
// when henti cancels the timer or clears `jalan`.
asio::awaitable<void> ServerRelay::Isi::perbaruiBerkala() {
  for (;;) {
    inti.perbaruiBersama();
    perbarui.expires_after(atur.sewaSimpul / 3);
    asio::error_code ec;
    co_await perbarui.async_wait(asio::redirect_error(use_awaitable, ec));
    if (ec || !jalan) co_return;
  }
}

// ":PORT" resolves passively to the default host for the kind; the first result is used.
Hasil<void> ServerRelay::Isi::dengar(JenisDengar jenis, const std::string& alamat) {
  auto bagian = pisahAlamat(alamat, jenis == JenisDengar::Http ? kLoopback : kSemuaAlamat);
  if (!bagian) return gagal(bagian.error());
  asio::error_code ec;
  tcp::resolver r(io);
  auto hasil = r.resolve(bagian->first, bagian->second, tcp::resolver::passive, ec);
  if (ec || hasil.empty()) return gagal(susunTeks("alamat %q: %s", alamat, ec.message()));
  tcp::endpoint ujung = hasil.begin()->endpoint();
  auto d = std::make_unique<Pendengar>(Pendengar{jenis, tcp::acceptor(io), 0});
  // The listener's name must appear in atur.kepalaProksi, e.g. "tcp", for PROXY headers to be read
  // on it.
  d->kepalaProksi = std::find(atur.kepalaProksi.begin(), atur.kepalaProksi.end(),
                              namaDengar(jenis)) != atur.kepalaProksi.end();
  d->penerima.open(ujung.protocol(), ec);
  // Lets a restarted relay bind the port while old connections are still in TIME_WAIT.
  if (!ec) d->penerima.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) d->penerima.bind(ujung, ec);
  if (!ec) d->penerima.listen(asio::socket_base::max_listen_connections, ec);
  // On any failure `d` is dropped, which closes the half-made acceptor.
  if (ec) return gagal(susunTeks("%s %s: %s", namaDengar(jenis), alamat, ec.message()));
  auto lokal = d->penerima.local_endpoint(ec);
  d->port = lokal.port();
  std::string teks = lokal.address().is_v6() ? "[" + lokal.address().to_string() + "]"
                                             : lokal.address().to_string();
  catatf("relay mendengar %s di %s:%d", namaDengar(jenis), teks, d->port);
  pendengar.push_back(std::move(d));
  return {};
}

// Same steps as dengar but always defaults to loopback; on failure the acceptor is reset so later
// code sees no metrics listener.
Hasil<void> ServerRelay::Isi::dengarMetrik(const std::string& alamat) {
  auto bagian = pisahAlamat(alamat, kLoopback);
  if (!bagian) return gagal(bagian.error());
  asio::error_code ec;
  tcp::resolver r(io);
  auto hasil = r.resolve(bagian->first, bagian->second, tcp::resolver::passive, ec);
  if (ec || hasil.empty()) return gagal(susunTeks("alamat metrik %q: %s", alamat, ec.message()));
  tcp::endpoint ujung = hasil.begin()->endpoint();
  metrik.emplace(io);
  metrik->open(ujung.protocol(), ec);
  if (!ec) metrik->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) metrik->bind(ujung, ec);
  if (!ec) metrik->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    metrik.reset();
    return gagal(susunTeks("metrik %s: %s", alamat, ec.message()));
  }
  portMetrik = metrik->local_endpoint(ec).port();
  catatf("relay melayani metrik di %s:%d", ujung.address().to_string(), portMetrik);
  return {};
}

// Each request is served on a fresh strand, detached, so a slow scraper holds up neither the
// control strand nor other requests.
asio::awaitable<void> ServerRelay::Isi::terimaMetrik() {
  while (metrik && metrik->is_open()) {
    asio::error_code ec;
    tcp::socket s = co_await metrik->async_accept(asio::redirect_error(use_awaitable, ec));
    // The open check comes first so that a close from henti ends the loop even if an accept
    // completed.
    if (!metrik->is_open() || ec == asio::error::operation_aborted) break;
    if (ec) continue;
    asio::co_spawn(asio::make_strand(io), layaniMetrik(std::move(s), inti.statistik(), atur.jabat),
                   asio::detached);
  }
}

asio::awaitable<void> ServerRelay::Isi::terimaSemua(Pendengar& d) {
  // The node listener uses the node TLS context; any other listener gets the public context
  // whenever one was loaded, otherwise nullptr.
  asio::ssl::context* konteks = d.jenis == JenisDengar::Simpul ? &*tlsSimpul
                                : tls                          ? &*tls
                                                               : nullptr;
  asio::steady_timer jeda(kendali);
  while (d.penerima.is_open()) {
    asio::error_code ec;
    // The socket comes bound to the strand its link will run on.
    tcp::socket s = co_await d.penerima.async_accept(asio::make_strand(io),
                                                     asio::redirect_error(use_awaitable, ec));
    // Checked before the error so that closing the acceptor in henti always ends the loop.
    if (!d.penerima.is_open() || ec == asio::error::operation_aborted) break;
    if (ec) {
      // Out of descriptors and the like: wait a little instead of spinning.
      catatf("relay: terima %s gagal: %s", namaDengar(d.jenis), ec.message());
      jeda.expires_after(std::chrono::milliseconds(100));
      co_await jeda.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    // Fails when the peer reset the connection between accept and now.
    auto ujung = s.remote_endpoint(ec);
    if (ec) continue;  // already gone
    // A trusted proxy's links are counted once its header names the client.
    const bool percaya = inti.proksi().percaya(ujung.address());
    const bool lewatProksi = d.jenis == JenisDengar::Http && percaya;
    const bool kepalaProksi = d.kepalaProksi && percaya;
    // Other relays of the group are not counted against the per-address caps.
    std::string kunci = lewatProksi || kepalaProksi || d.jenis == JenisDengar::Simpul
                            ? std::string()
                            : kunciAlamat(ujung.address());
    // hitungAlamat refuses an address that is over its caps; the socket is then closed without any
    // reply, which peers see as a prompt close.
    if (!kunci.empty() && !inti.hitungAlamat(kunci)) {
      s.close(ec);
      continue;
    }
    auto t = std::make_shared<Tautan>(inti, std::move(s), d.jenis, konteks, inti.nomorBaru(),
                                      lewatProksi, kepalaProksi);
    // The link is registered with inti, together with its address key, before mulai starts its
    // I/O.
    inti.masuk(t, std::move(kunci));
    catatf("tautan %d masuk dari %s lewat %s", t->nomor(), t->alamat(), namaDengar(d.jenis));
    t->mulai();
  }
}

// Wakes every jendelaCari, or every statistik when that is shorter: with statistik 60 s and
// jendelaCari 10 s, the statistics line comes on the sixth wake. berikutStat moves by fixed steps,
// so late wakes do not push later lines back.
asio::awaitable<void> ServerRelay::Isi::rawatBerkala() {
  auto jangka =
      atur.statistik.count() > 0 ? std::min(atur.statistik, atur.jendelaCari) : atur.jendelaCari;
  auto berikutStat = std::chrono::steady_clock::now() + atur.statistik;
  CuplikanStatistik sebelum;
  for (;;) {
    rawat.expires_after(jangka);
    asio::error_code ec;
    co_await rawat.async_wait(asio::redirect_error(use_awaitable, ec));
    if (ec || !jalan) co_return;
    inti.rawat();
    if (atur.statistik.count() > 0 && std::chrono::steady_clock::now() >= berikutStat) {
      auto kini = cuplik(inti.statistik());
      catat(barisStatistik(kini, sebelum));
      sebelum = kini;
      berikutStat += atur.statistik;
    }
  }
}

ServerRelay::ServerRelay(PengaturanRelay atur) : isi_(std::make_unique<Isi>(std::move(atur))) {}

// henti returns at once when the relay never ran or has already stopped.
ServerRelay::~ServerRelay() { henti(); }

// Failure at any step clears the listeners already opened and leaves `jalan` false. The `simpan`
// and `redis` checks keep a second call from opening the store or Redis link again.
Hasil<void> ServerRelay::mulai() {
  auto& isi = *isi_;
  if (isi.jalan) return gagal("relay sudah berjalan");
  if (auto ok = periksaPengaturan(isi.atur); !ok) return ok;
  if (!isi.atur.tls.empty() || !isi.atur.https.empty()) {
    isi.tls.emplace(asio::ssl::context::tls_server);
    if (auto ok = muatTls(*isi.tls, isi.atur); !ok) return ok;
  }
  // With Redis the codes live there, so the disk store is skipped.
  if (!isi.atur.data.empty() && !isi.atur.redis.empty()) {
    catatf("kavra-relay: --data tidak dipakai bersama --redis; kode disimpan di redis");
  } else if (!isi.atur.data.empty() && !isi.simpan) {
    // A store that cannot be used costs the codes' memory across restarts, not the service.
    if (auto s = SimpanKode::buka(isi.atur.data)) {
      isi.simpan = std::move(*s);
      isi.inti.pasangSimpan(*isi.simpan);
    } else {
      catatf("kavra-relay: %s; kode hanya disimpan di memori", s.error().teks);
    }
  }
  // The public listeners are bound in this order; the node listener comes later, in mulaiBersama.
  const std::pair<JenisDengar, const std::string*> daftar[] = {
      {JenisDengar::Tcp, &isi.atur.tcp},
      {JenisDengar::Tls, &isi.atur.tls},
      {JenisDengar::Https, &isi.atur.https},
      {JenisDengar::Http, &isi.atur.http}};
  for (auto [jenis, alamat] : daftar) {
    if (alamat->empty()) continue;
    if (auto ok = isi.dengar(jenis, *alamat); !ok) {
      isi.pendengar.clear();
      return ok;
    }
  }
  if (!isi.atur.redis.empty() && !isi.redis) {
    if (auto ok = isi.mulaiBersama(); !ok) {
      isi.pendengar.clear();
      return ok;
    }
  }
  if (!isi.atur.metrik.empty()) {
    if (auto ok = isi.dengarMetrik(isi.atur.metrik); !ok) {
      isi.pendengar.clear();
      return ok;
    }
    asio::co_spawn(isi.kendali, isi.terimaMetrik(), asio::detached);
  }
  // Set before the coroutines are spawned, since each checks it after its first wait.
  isi.jalan = true;
  for (auto& d : isi.pendengar) {
    asio::co_spawn(isi.kendali, isi.terimaSemua(*d), asio::detached);
  }
  asio::co_spawn(isi.kendali, isi.rawatBerkala(), asio::detached);
  if (isi.bersama) asio::co_spawn(isi.kendali, isi.perbaruiBerkala(), asio::detached);
  // A promise can be fulfilled only once, so each start makes a new one.
  isi.janji = {};
  isi.selesai = isi.janji.get_future();
  const unsigned n = jumlahBenang(isi.atur);
  isi.berjalan = n;
  for (unsigned i = 0; i < n; ++i) {
    isi.benang.emplace_back([&isi] {
      isi.io.run();
      // Only the last thread to leave run() fulfils the promise.
      if (--isi.berjalan == 0) isi.janji.set_value();
    });
  }
  catatf("relay berjalan dengan %d benang I/O", n);
  return {};
}

// Returns when there are no threads, so the destructor's call after an explicit henti does
// nothing.
void ServerRelay::henti() {
  auto& isi = *isi_;
  if (isi.benang.empty()) return;
  // Posted to `kendali` so the closing runs in turn with the accept loops and upkeep, which use
  // the same acceptors and timers.
  asio::post(isi.kendali, [&isi] {
    isi.jalan = false;
    asio::error_code ec;
    for (auto& d : isi.pendengar) d->penerima.close(ec);
    if (isi.metrik) isi.metrik->close(ec);
    isi.rawat.cancel();
    isi.perbarui.cancel();
    isi.inti.tutupSemua();
  });
  // Every link ends promptly once closed; a straggler must not hold the stop up.
  if (isi.selesai.wait_for(std::chrono::seconds(3)) != std::future_status::ready) isi.io.stop();
  for (auto& b : isi.benang) b.join();
  isi.benang.clear();
  // Waited for only after the threads have joined, once nothing can write into the store.
  if (isi.simpan) isi.simpan->tunggu();
  if (isi.redis) {
    // Leaves the shared group before draining the Redis link, so the leaving is sent on a live
    // link.
    isi.inti.pergiBersama();
    isi.redis->tunggu();
  }
  catat("relay berhenti");
}

// The first listener of that kind, or 0 when none is open.
std::uint16_t ServerRelay::port(JenisDengar j) const {
  for (auto& d : isi_->pendengar) {
    if (d->jenis == j) return d->port;
  }
  return 0;
}

std::uint16_t ServerRelay::portMetrik() const { return isi_->portMetrik; }

// True only when a store is open and reports itself healthy.
bool ServerRelay::simpanAktif() const { return isi_->simpan && isi_->simpan->sehat(); }

CuplikanStatistik ServerRelay::statistik() const { return cuplik(isi_->inti.statistik()); }

}  // namespace kavra

// Hostile clients against the real relay on loopback: what one link sends must cost the relay
// little memory and must not stall the other links. Memory is read from /proc/self/status (the
// relay runs in this process) or from the relay's own accounting.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "bantu/server_relay_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/format.h"
#include "dasar/log.h"
#include "protokol/bingkai.h"
#include "protokol/gzip.h"
#include "relay/salam.h"
#include "relay/server_relay.h"

namespace kavra {
namespace {

using ms = std::chrono::milliseconds;
using Jam = std::chrono::steady_clock;

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKib(const char* nama) {
  std::ifstream f("/proc/self/status");
  std::string baris;
  const std::string awal = std::string(nama) + ":";
  while (std::getline(f, baris)) {
    if (baris.rfind(awal, 0) == 0) return std::stol(baris.substr(awal.size()));
  }
  return -1;
}

// Makes VmHWM start again from the present resident size.
void aturUlangPuncak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A kind-1 frame whose body inflates to `n` bytes of `c`.
std::vector<std::uint8_t> bomGzip(std::size_t n, char c) {
  std::vector<std::uint8_t> isi(n, static_cast<std::uint8_t>(c));
  auto z = kempesGzip(isi, 9);
  auto p = susunPrefix(static_cast<std::uint32_t>(z.size()), kBingkaiGzip);
  // Sized once and filled by copy: growing by insert makes g++ 12 -O3 warn about a read from an
  // empty region (stringop-overread) that cannot happen.
  std::vector<std::uint8_t> v(p.size() + z.size());
  std::copy(p.begin(), p.end(), v.begin());
  std::copy(z.begin(), z.end(), v.begin() + static_cast<std::ptrdiff_t>(p.size()));
  return v;
}

class SeranganUji : public ServerRelayUji {
 protected:
  std::unique_ptr<KlienRelayUji> tuan(std::string* kode, const std::string& toko,
                                      const std::string& komputer = "tuan-pc") {
    auto k = sambung();
    auto siap = k->salamTuan(toko, {}, komputer);
    EXPECT_TRUE(siap) << (siap ? "" : siap.error().teks);
    if (siap) *kode = nlohmann::json::parse(*siap).value("kode", "");
    return k;
  }

  Pasangan pasangan(const std::string& toko = "KAVR!saksi") {
    std::string kode;
    Pasangan p{tuan(&kode, toko), sambung()};
    EXPECT_TRUE(p.penonton->salamPenonton(kode));
    auto m = p.tuan->baca();
    EXPECT_TRUE(m);
    if (m) p.id = m->ID;
    return p;
  }

  // A link to the http listener from local address `dari` whose upgrade request claims the
  // client `ipKlien` in X-Real-IP; `kepala` gets the answer's head.
  std::unique_ptr<KlienRelayUji> upgradeHttp(const std::string& dari, const std::string& ipKlien,
                                             std::string* kepala) {
    auto k = KlienRelayUji::tcp(server_->port(JenisDengar::Http), dari);
    if (!k) return nullptr;
    k->kirimTeks(
        "GET /relay-sambung HTTP/1.1\r\nHost: relay\r\nUpgrade: ruzirodivar-relay\r\n"
        "Connection: Upgrade\r\nX-Real-IP: " +
        ipKlien + "\r\n\r\n");
    auto h = k->bacaKepalaHttp();
    *kepala = h ? *h : "galat: " + h.error().teks;
    return k;
  }

  // A viewer through the http listener (see upgradeHttp); the answer to its greeting for `kode`.
  Hasil<std::string> penontonLewatHttp(const std::string& dari, const std::string& ipKlien,
                                       const std::string& kode) {
    std::string kepala;
    auto k = upgradeHttp(dari, ipKlien, &kepala);
    if (!k) return gagal("tidak tersambung");
    if (!kepala.starts_with("HTTP/1.1 101 ")) return gagal(kepala);
    return k->salamPenonton(kode);
  }

  // The text of the log file at `jalur`.
  static std::string bacaLog(const std::filesystem::path& jalur) {
    std::ifstream f(jalur);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  // Waits until the relay has read at least `n` bytes in all.
  bool tungguMasuk(std::uint64_t n, ms batas = ms(10000)) {
    return tungguSampai([&] { return server_->statistik().byteMasuk >= n; }, batas, ms(5));
  }
};

// A bystander session whose host sends a frame every few milliseconds from its own thread; the
// viewer's side records the longest gap between arrivals.
class SesiSaksi {
 public:
  explicit SesiSaksi(std::unique_ptr<KlienRelayUji> tuan, std::unique_ptr<KlienRelayUji> penonton,
                     std::uint64_t id)
      : tuan_(std::move(tuan)), penonton_(std::move(penonton)) {
    auto b = *bingkaiJson(pesan("remote_info", id, "detak"));
    penulis_ = std::jthread([this, b, fd = tuan_->fd()](std::stop_token st) {
      while (!st.stop_requested()) {
        if (::send(fd, b.data(), b.size(), MSG_NOSIGNAL) < 0) break;
        std::this_thread::sleep_for(ms(5));
      }
    });
  }

  // Reads the viewer's frames for `lama`; returns the longest gap between two arrivals.
  ms bacaSelama(ms lama) {
    ms terpanjang(0);
    auto terakhir = Jam::now();
    const auto akhir = terakhir + lama;
    while (Jam::now() < akhir) {
      auto m = penonton_->baca(ms(60000));
      auto kini = Jam::now();
      terpanjang = std::max(terpanjang, std::chrono::duration_cast<ms>(kini - terakhir));
      if (!m) break;
      terakhir = kini;
    }
    return terpanjang;
  }

 private:
  std::unique_ptr<KlienRelayUji> tuan_, penonton_;
  std::jthread penulis_;
};

TEST_F(SeranganUji, BomGzipTidakMemakanMemoriAtauMembekukanSesiLain) {
  // Made before the relay starts: compressing takes a while under the sanitizers.
  const auto bomTuan = bomGzip(16 << 20, '[');
  const auto bomSalam = bomGzip(1 << 20, '[');
  ASSERT_LT(bomTuan.size(), 20u << 10);
  mulai();
  auto p = pasangan();
  SesiSaksi saksi(std::move(p.tuan), std::move(p.penonton), p.id);
  std::string kode;
  auto jahat = tuan(&kode, "KAVR!jahat");
  ASSERT_LT(saksi.bacaSelama(ms(100)), ms(100));

  aturUlangPuncak();
  const long awal = statusKib("VmRSS");
  const auto dibuang = server_->statistik().dibuang;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(jahat->kirimMentah(bomTuan));
  // The bomb as a first frame, before any greeting.
  auto tamu = sambung();
  ASSERT_TRUE(tamu->kirimMentah(bomSalam));
  const ms celah = saksi.bacaSelama(ms(400));
  const long puncak = statusKib("VmHWM");
  std::printf("bom gzip: celah terpanjang %lld ms, puncak +%ld KiB\n",
              static_cast<long long>(celah.count()), puncak - awal);
  EXPECT_LT(celah, ms(100));
  EXPECT_LT(puncak - awal, 16 << 10) << "KiB over the start";
  auto tolak = tamu->baca(ms(60000));
  ASSERT_TRUE(tolak);
  EXPECT_EQ(tolak->Teks, kTolakBaca);
  tungguSampai([&] { return server_->statistik().dibuang >= dibuang + 2; }, ms(1000), ms(10));
  EXPECT_EQ(server_->statistik().dibuang, dibuang + 2);
  // The host that sent the bombs is still admitted.
  ASSERT_TRUE(jahat->kirim(pesan("pong")));
  EXPECT_FALSE(jahat->tungguTutup(ms(100)));
}

TEST_F(SeranganUji, UkuranYangDiumumkanTidakDipesanSebelumBitaTiba) {
  mulai();
  std::string kode;
  auto t = tuan(&kode, "KAVR!tuan");
  std::vector<std::unique_ptr<KlienRelayUji>> penonton, tuanLain;
  for (int i = 0; i < 16; ++i) {
    penonton.push_back(sambung());
    ASSERT_TRUE(penonton.back()->salamPenonton(kode));
  }
  for (int i = 0; i < 4; ++i) {
    std::string k;
    tuanLain.push_back(tuan(&k, "KAVR!tuan" + std::to_string(i)));
  }
  std::this_thread::sleep_for(ms(100));
  const long awal = statusKib("VmRSS");
  const auto masuk = server_->statistik().byteMasuk;
  auto kepala = [](std::uint32_t n) {
    auto p = susunPrefix(n, kBingkaiBiner);
    std::vector<std::uint8_t> v(p.begin(), p.end());
    v.push_back(12);  // the first byte of the body
    return v;
  };
  for (auto& k : penonton) ASSERT_TRUE(k->kirimMentah(kepala((1 << 20) - 1)));
  for (auto& k : tuanLain) ASSERT_TRUE(k->kirimMentah(kepala((16 << 20) - 1)));
  ASSERT_TRUE(tungguMasuk(masuk + 20 * 6));
  std::this_thread::sleep_for(ms(50));
  const long tambah = statusKib("VmRSS") - awal;
  EXPECT_LT(tambah, 8 << 10) << "KiB held for 20 one-byte bodies";
  EXPECT_LE(server_->statistik().memori, 20 * (64 << 10));
  std::printf("kepala besar: +%ld KiB\n", tambah);
}

TEST_F(SeranganUji, AnggaranMemoriMenutupTautanYangMelewatinya) {
  mulai([](PengaturanRelay& a) { a.anggaran = 4 << 20; });
  auto saksi = pasangan();
  std::string kode;
  auto jahat = tuan(&kode, "KAVR!jahat");
  auto bingkai = *kepalaBiner("remote_layar", 1, 16 << 20);
  bingkai.resize(bingkai.size() + (6 << 20), 7);
  (void)jahat->kirimMentah(bingkai);  // the relay closes the link part-way
  EXPECT_TRUE(jahat->tungguTutup());
  EXPECT_LT(server_->statistik().memori, 64 << 10);
  ASSERT_TRUE(saksi.tuan->kirim(pesan("remote_info", saksi.id, "masih")));
  auto info = saksi.penonton->baca();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Teks, "masih");
}

TEST_F(SeranganUji, IdAplikasiPanjangDitolakDanKodeLamaTerbatas) {
  mulai([](PengaturanRelay& a) { a.kodeIngat = 5; });
  // An ID that fits the greeting but not the ID limit is refused; nothing is kept for it.
  auto k = sambung();
  auto tolak = k->salamTuan("KAVR!" + std::string(60 << 10, 'a'));
  ASSERT_FALSE(tolak);
  EXPECT_EQ(tolak.error().teks, kTolakToko);
  // Hosts that come and go leave at most the configured number of codes remembered.
  for (int i = 0; i < 20; ++i) {
    std::string kode;
    auto t = tuan(&kode, "KAVR!" + std::string(kPanjangTokoMaks - 7, 'b') + std::to_string(i % 10) +
                             std::to_string(i / 10));
  }
  EXPECT_EQ(server_->statistik().kodeIngat, 5);
}

TEST_F(SeranganUji, NamaPanjangDipotongDiLog) {
  const auto jalur = std::filesystem::temp_directory_path() /
                     ("kavra_relay_log_" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(jalur);
  ASSERT_TRUE(logBuka(jalur.string()));
  mulai();
  std::string nama = "pc\n2026/01/01 00:00:00 palsu\x1b[31m";
  nama += std::string(60000, 'x');
  std::string kode;
  auto t = tuan(&kode, "KAVR!nama", nama);
  auto v = sambung();
  ASSERT_TRUE(v->salamPenonton(kode, "otomatis", nama));
  ASSERT_TRUE(t->baca());
  v.reset();
  t.reset();
  tungguSampai([&] { return server_->statistik().tautan == 0; }, ms(2000), ms(10));
  server_->henti();
  logTutup();
  std::ifstream f(jalur);
  std::string isi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove(jalur);
  std::printf("nama panjang: log %zu B\n", isi.size());
  EXPECT_LT(isi.size(), 4096u);
  EXPECT_EQ(isi.find("palsu\x1b"), std::string::npos);  // control bytes are escaped
  EXPECT_EQ(isi.find("\n2026/01/01 00:00:00 palsu"), std::string::npos);
  EXPECT_NE(isi.find("pc\\n2026"), std::string::npos) << isi.substr(0, 2000);
}

// The http listener believes X-Real-IP only from a trusted proxy (loopback by default; here
// 127.0.0.2 alone, so that 127.0.0.1 stands for any other peer). From anyone else a fresh
// header on every attempt does not reset the look-up limit.
TEST_F(SeranganUji, XRealIpHanyaDariProksiTepercaya) {
  mulai([](PengaturanRelay& a) {
    a.http = "127.0.0.1:0";
    a.batasCari = 3;
    a.proksiTepercaya = {"127.0.0.2"};
  });
  std::string kode;
  auto t = tuan(&kode, "KAVR!tuan");
  const std::string salah = kode == "000000" ? "000001" : "000000";

  // Not a proxy: twenty attempts, each claiming another client; the fourth is already refused.
  int takDikenal = 0, dibatasi = 0;
  for (int i = 0; i < 20; ++i) {
    auto r = penontonLewatHttp("127.0.0.1", "203.0.113." + std::to_string(i + 1), salah);
    ASSERT_FALSE(r);
    if (r.error().teks == kTolakBatasCari) ++dibatasi;
    if (r.error().teks == susunTeks(kTolakTakDikenal, salah)) ++takDikenal;
  }
  std::printf("X-Real-IP palsu: %d tidak dikenal, %d dibatasi\n", takDikenal, dibatasi);
  EXPECT_EQ(takDikenal, 3);
  EXPECT_EQ(dibatasi, 17);
  auto r = penontonLewatHttp("127.0.0.1", "203.0.113.99", kode);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, kTolakBatasCari);

  // The trusted proxy: the header is the client, so each client has a limit of its own.
  for (int i = 0; i < 3; ++i) {
    auto s = penontonLewatHttp("127.0.0.2", "198.51.100.1", salah);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().teks, susunTeks(kTolakTakDikenal, salah));
  }
  auto terbatas = penontonLewatHttp("127.0.0.2", "198.51.100.1", kode);
  ASSERT_FALSE(terbatas);
  EXPECT_EQ(terbatas.error().teks, kTolakBatasCari);
  EXPECT_TRUE(penontonLewatHttp("127.0.0.2", "198.51.100.2", kode));
}

// Behind a TCP load balancer the PROXY header names the client, in either version, but only
// from a trusted proxy: from anyone else it is no greeting and the link is refused.
TEST_F(SeranganUji, KepalaProksiHanyaDariProksiTepercaya) {
  mulai([](PengaturanRelay& a) {
    a.batasCari = 2;
    a.proksiTepercaya = {"127.0.0.2"};
    a.kepalaProksi = {"tcp"};
  });
  std::string kode;
  auto t = tuan(&kode, "KAVR!tuan");
  const std::string salah = kode == "000000" ? "000001" : "000000";
  auto v1 = [](const std::string& ip) { return "PROXY TCP4 " + ip + " 127.0.0.2 40000 2101\r\n"; };
  auto v2 = [](std::uint8_t akhir) {
    std::string h("\r\n\r\n\0\r\nQUIT\n\x21\x11\x00\x0c", 16);
    h += std::string{char(198), char(51), char(100), char(akhir)};
    h += std::string("\x7f\x00\x00\x02\x9c\x40\x08\x35", 8);
    return h;
  };
  auto penonton = [&](const std::string& dari, const std::string& kepala, const std::string& k) {
    auto c = KlienRelayUji::tcp(server_->port(JenisDengar::Tcp), dari);
    c->kirimTeks(kepala);
    return c->salamPenonton(k);
  };
  for (const auto& kepala : {v1("203.0.113.5"), v2(7)}) {
    for (int i = 0; i < 2; ++i) {
      auto r = penonton("127.0.0.2", kepala, salah);
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().teks, susunTeks(kTolakTakDikenal, salah));
    }
    auto r = penonton("127.0.0.2", kepala, kode);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().teks, kTolakBatasCari);
  }
  // Each client its own limit; the proxy itself is untouched.
  EXPECT_TRUE(penonton("127.0.0.2", v1("203.0.113.6"), kode));
  EXPECT_TRUE(penonton("127.0.0.2", v2(8), kode));
  // A header from an untrusted peer is read as its greeting.
  EXPECT_FALSE(penonton("127.0.0.4", v1("203.0.113.7"), kode));
  // A trusted proxy's link without a header is closed.
  auto c = KlienRelayUji::tcp(server_->port(JenisDengar::Tcp), "127.0.0.2");
  EXPECT_FALSE(c->salamPenonton(kode));
}

// One address may hold only so many links, and fewer not yet greeted; a link beyond either is
// closed as soon as it is accepted, other addresses are not touched, and the log tells once.
TEST_F(SeranganUji, BatasTautanPerAlamat) {
  const auto jalur = std::filesystem::temp_directory_path() /
                     ("kavra_relay_batas_" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(jalur);
  ASSERT_TRUE(logBuka(jalur.string()));
  mulai([](PengaturanRelay& a) {
    a.tautanPerAlamat = 4;
    a.belumSalamPerAlamat = 2;
    a.http = "127.0.0.1:0";
    a.proksiTepercaya = {"127.0.0.2"};
  });
  auto tungguTautan = [&](std::int64_t n) {
    return tungguSampai([&] { return server_->statistik().tautan == n; }, ms(2000), ms(5));
  };
  // Two silent links fill the cap of ungreeted ones (the idle limit is 20 s away).
  auto bisu1 = sambung(), bisu2 = sambung();
  ASSERT_TRUE(tungguTautan(2));
  auto lebih = sambung();
  EXPECT_TRUE(lebih->tungguTutup(ms(2000)));
  // Another address is not touched.
  auto lain = sambung("127.0.0.2");
  EXPECT_TRUE(lain->salamTuan("KAVR!lain"));
  // A greeting makes room for one more silent link.
  ASSERT_TRUE(bisu1->salamTuan("KAVR!satu"));
  auto bisu3 = sambung();
  EXPECT_FALSE(bisu3->tungguTutup(ms(200)));
  ASSERT_TRUE(bisu2->salamTuan("KAVR!dua"));
  ASSERT_TRUE(bisu3->salamTuan("KAVR!tiga"));
  auto keempat = sambung();
  ASSERT_TRUE(keempat->salamTuan("KAVR!empat"));
  // Four greeted links fill the cap of links: a fifth is closed though nothing else waits.
  for (int i = 0; i < 3; ++i) {
    auto kelima = sambung();
    EXPECT_TRUE(kelima->tungguTutup(ms(2000))) << i;
  }
  EXPECT_TRUE(lain->kirim(pesan("pong")));
  EXPECT_FALSE(lain->tungguTutup(ms(100)));
  // When one goes, its place is free again.
  keempat.reset();
  ASSERT_TRUE(tungguTautan(4));
  auto ganti = sambung();
  EXPECT_TRUE(ganti->salamTuan("KAVR!ganti"));

  // Through a trusted proxy the caps count the client its header names: the proxy gets "429"
  // for that client's third silent link, and serves another client as before.
  std::vector<std::unique_ptr<KlienRelayUji>> lewat;
  std::string kepala;
  for (int i = 0; i < 2; ++i) {
    lewat.push_back(upgradeHttp("127.0.0.2", "198.51.100.7", &kepala));
    EXPECT_TRUE(kepala.starts_with("HTTP/1.1 101 ")) << kepala;
  }
  lewat.push_back(upgradeHttp("127.0.0.2", "198.51.100.7", &kepala));
  EXPECT_TRUE(kepala.starts_with("HTTP/1.1 429 ")) << kepala;
  EXPECT_TRUE(lewat.back()->tungguTutup(ms(3000)));
  lewat.push_back(upgradeHttp("127.0.0.2", "198.51.100.8", &kepala));
  EXPECT_TRUE(kepala.starts_with("HTTP/1.1 101 ")) << kepala;

  server_->henti();
  logTutup();
  const std::string isi = bacaLog(jalur);
  std::filesystem::remove(jalur);
  std::size_t baris = 0;
  for (auto i = isi.find("alamat 127.0.0.1 kena batas"); i != std::string::npos;
       i = isi.find("alamat 127.0.0.1 kena batas", i + 1)) {
    ++baris;
  }
  EXPECT_EQ(baris, 1u) << isi;
  EXPECT_NE(isi.find("alamat 127.0.0.1 kena batas tautan (2 tautan, 2 belum salam)"),
            std::string::npos)
      << isi;
}

// The proxy and metrics listeners take ":PORT" as loopback; another address must be written out.
TEST_F(SeranganUji, PendengarProksiDanMetrikBawaanLoopback) {
  const auto jalur = std::filesystem::temp_directory_path() /
                     ("kavra_relay_ikat_" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(jalur);
  ASSERT_TRUE(logBuka(jalur.string()));
  mulai([](PengaturanRelay& a) {
    a.http = ":0";
    a.metrik = ":0";
  });
  const auto http = server_->port(JenisDengar::Http), metrik = server_->portMetrik();
  server_->henti();
  logTutup();
  const std::string isi = bacaLog(jalur);
  std::filesystem::remove(jalur);
  EXPECT_NE(isi.find(susunTeks("relay mendengar http di 127.0.0.1:%d\n", http)), std::string::npos)
      << isi;
  EXPECT_NE(isi.find(susunTeks("relay melayani metrik di 127.0.0.1:%d\n", metrik)),
            std::string::npos)
      << isi;
}

}  // namespace
}  // namespace kavra

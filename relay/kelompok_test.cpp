// Three relay processes sharing one real Redis on loopback: sessions across relays, codes found
// from any relay, one winner per code, a relay killed, Redis stopped and restarted empty, the
// look-up limit across relays and a relay with the wrong secret.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "bantu/klien_relay_uji.h"
#include "bantu/port_uji.h"
#include "bantu/proses_uji.h"
#include "bantu/redis_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/format.h"
#include "protokol/bingkai.h"
#include "relay/bersama_redis.h"
#include "relay/salam.h"
#include "relay/statistik.h"

namespace kavra {
namespace {

using ms = std::chrono::milliseconds;
namespace fs = std::filesystem;

constexpr int kBatasCari = 6;

std::string kodeDari(const Hasil<std::string>& siap) {
  if (!siap) return {};
  return nlohmann::json::parse(*siap).value("kode", "");
}

// One relay process of the group.
struct Simpul {
  std::uint16_t tcp = 0, simpul = 0, metrik = 0;
  fs::path log;
  std::unique_ptr<ProsesUji> proses;
};

class KelompokUji : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RedisLokalUji::ada()) GTEST_SKIP() << "redis-server tidak terpasang";
    ASSERT_TRUE(redis_.mulai());
    folder_ = redis_.folder();
    const auto rahasia = redis_.tulisRahasia();
    for (int i = 0; i < 3; ++i) simpul_.push_back(mulaiSimpul(rahasia));
  }

  // Options every relay of the fixture gets besides the group's own.
  virtual std::vector<std::string> tambahan() const { return {}; }

  // Starts one relay on free ports; waits until it accepts links.
  Simpul mulaiSimpul(const fs::path& rahasia, const std::vector<std::string>& lagi = {}) {
    Simpul s;
    s.tcp = portBebas();
    s.simpul = portBebas();
    s.metrik = portBebas();
    s.log = folder_ / susunTeks("relay-%d.log", s.tcp);
    std::vector<std::string> argv{KAVRA_RELAY_PROGRAM,
                                  "--tcp",
                                  susunTeks("127.0.0.1:%d", s.tcp),
                                  "--redis",
                                  redis_.url(),
                                  "--node",
                                  susunTeks("127.0.0.1:%d", s.simpul),
                                  "--node-secret",
                                  rahasia.string(),
                                  "--node-lease",
                                  "600ms",
                                  "--metrics",
                                  susunTeks("127.0.0.1:%d", s.metrik),
                                  "--lookup-limit",
                                  std::to_string(kBatasCari),
                                  "--links-per-address",
                                  "5000",
                                  "--ungreeted-per-address",
                                  "5000",
                                  "--idle",
                                  "60s",
                                  "--threads",
                                  "2"};
    for (const auto& a : tambahan()) argv.push_back(a);
    argv.insert(argv.end(), lagi.begin(), lagi.end());
    s.proses = std::make_unique<ProsesUji>(argv, std::vector<std::string>{}, s.log.string());
    EXPECT_TRUE(
        tungguSampai([&] { return bisaSambung(s.tcp) && bisaSambung(s.simpul); }, ms(10000)))
        << isiBerkas(s.log);
    return s;
  }

  std::unique_ptr<KlienRelayUji> ke(int i) { return KlienRelayUji::tcp(simpul_[i].tcp); }

  // A host registered on relay `i`; `kode` gets its code.
  std::unique_ptr<KlienRelayUji> tuan(int i, std::string* kode, const std::string& toko,
                                      const std::string& kodeLama = {}) {
    auto k = ke(i);
    if (!k) return nullptr;
    auto siap = k->salamTuan(toko, kodeLama);
    EXPECT_TRUE(siap) << (siap ? "" : siap.error().teks);
    *kode = kodeDari(siap);
    return k;
  }

  std::string metrik(int i) {
    return jalankanSh(susunTeks("curl -s http://127.0.0.1:%d/metrics", simpul_[i].metrik)).first;
  }

  RedisLokalUji redis_;
  fs::path folder_;
  std::vector<Simpul> simpul_;
};

// The host's frames reach the viewer byte for byte, the viewer's reach the host with the session's
// ID, in order both ways; the host's end and the viewer's going reach the other side.
TEST_F(KelompokUji, SesiLintasRelayMembawaBingkaiUtuhDuaArah) {
  std::string kode;
  auto t = tuan(0, &kode, "KAVR!tuan-a");
  ASSERT_EQ(kode.size(), 6u);

  auto v = ke(1);
  auto siap = v->salamPenonton(kode, "tetap:3", "penonton-b");
  ASSERT_TRUE(siap) << (siap ? "" : siap.error().teks);
  EXPECT_EQ(nlohmann::json::parse(*siap).value("komputer", ""), "tuan-pc");
  auto mulai = t->baca();
  ASSERT_TRUE(mulai);
  EXPECT_EQ(mulai->Jenis, "remote_mulai");
  EXPECT_EQ(mulai->Nama, "penonton-b");
  EXPECT_EQ(mulai->Teks, "tetap:3");
  const std::uint64_t id = mulai->ID;
  ASSERT_NE(id, 0u);

  for (int n = 0; n < 50; ++n) {
    std::vector<std::uint8_t> gambar(1000 + n * 997);
    for (std::size_t i = 0; i < gambar.size(); ++i) gambar[i] = static_cast<std::uint8_t>(i * n);
    ASSERT_TRUE(t->kirimBiner("remote_layar", id, gambar));
    Pesan info;
    info.Jenis = "remote_teks";
    info.ID = id;
    info.Teks = susunTeks("teks %d", n);
    ASSERT_TRUE(t->kirim(info));
    Pesan ack;
    ack.Jenis = "remote_ack";
    ack.Teks = std::to_string(n);
    ASSERT_TRUE(v->kirim(ack));
  }
  for (int n = 0; n < 50; ++n) {
    auto b = v->bacaBingkai();
    while (b && b->pesan.Jenis == "ping") b = v->bacaBingkai();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pesan.Jenis, "remote_layar");
    EXPECT_EQ(b->pesan.ID, id);
    EXPECT_EQ(b->pesan.Bin.size(), 1000u + n * 997u);
    auto teks = v->baca();
    ASSERT_TRUE(teks);
    EXPECT_EQ(teks->Teks, susunTeks("teks %d", n));
    auto ack = t->baca();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->Jenis, "remote_ack");
    EXPECT_EQ(ack->ID, id);
    EXPECT_EQ(ack->Teks, std::to_string(n));
  }
  // The exact bytes: a frame the host wrote is the frame the viewer reads.
  std::vector<std::uint8_t> isi{1, 2, 3, 250};
  ASSERT_TRUE(t->kirimBiner("remote_layar", id, isi));
  auto b = v->bacaBingkai();
  while (b && b->pesan.Jenis == "ping") b = v->bacaBingkai();
  ASSERT_TRUE(b);
  auto tulis = kepalaBiner("remote_layar", id, isi.size());
  ASSERT_TRUE(tulis);
  tulis->insert(tulis->end(), isi.begin(), isi.end());
  EXPECT_EQ(b->mentah, *tulis);

  Pesan selesai;
  selesai.Jenis = "remote_selesai";
  selesai.ID = id;
  selesai.Teks = "cukup";
  ASSERT_TRUE(t->kirim(selesai));
  auto akhir = v->baca();
  ASSERT_TRUE(akhir);
  EXPECT_EQ(akhir->Jenis, "remote_selesai");
  EXPECT_EQ(akhir->Teks, "cukup");
  EXPECT_TRUE(v->tungguTutup());

  // A second viewer from the third relay leaves: the host hears "remote_henti".
  auto v2 = ke(2);
  ASSERT_TRUE(v2->salamPenonton(kode));
  auto mulai2 = t->baca();
  ASSERT_TRUE(mulai2);
  v2.reset();
  auto henti = t->baca();
  ASSERT_TRUE(henti);
  EXPECT_EQ(henti->Jenis, "remote_henti");
  EXPECT_EQ(henti->ID, mulai2->ID);

  auto m = metrik(1);
  EXPECT_NE(m.find("kavra_relay_node_forwarded_frames_total{direction=\"from_node\"}"),
            std::string::npos)
      << m;
  EXPECT_EQ(m.find("kavra_relay_node_forwarded_frames_total{direction=\"from_node\"} 0\n"),
            std::string::npos);
  EXPECT_NE(m.find("kavra_relay_redis_up 1"), std::string::npos);

  // A relay of a group stops cleanly on SIGTERM, and its entry leaves Redis.
  EXPECT_EQ(simpul_[1].proses->henti(), 0) << isiBerkas(simpul_[1].log);
  auto simpul = redis_.jalankan({"KEYS", "kavra:simpul:*"});
  ASSERT_TRUE(simpul);
  EXPECT_EQ(simpul->larik.size(), 2u);
}

// Codes stay unique across the group and every host is found from every relay.
TEST_F(KelompokUji, SeribuTuanDitemukanDariRelayManaPun) {
  constexpr int kTuan = 1000;
  std::vector<std::unique_ptr<KlienRelayUji>> tuanSemua;
  std::set<std::string> kodeSemua;
  std::vector<std::string> kode(kTuan);
  for (int i = 0; i < kTuan; ++i) {
    tuanSemua.push_back(tuan(i % 3, &kode[i], susunTeks("KAVR!%d", i)));
    ASSERT_EQ(kode[i].size(), 6u);
    kodeSemua.insert(kode[i]);
  }
  EXPECT_EQ(kodeSemua.size(), static_cast<std::size_t>(kTuan));
  for (int i = 0; i < kTuan; ++i) {
    // Each from one relay over, and every hundredth from its own relay.
    const int dari = i % 100 == 0 ? i % 3 : (i + 1 + i / 3 % 2) % 3;
    auto v = ke(dari);
    auto siap = v->salamPenonton(kode[i]);
    ASSERT_TRUE(siap) << "tuan " << i << " dari relay " << dari << ": " << siap.error().teks;
  }
}

// Two relays claiming one code at the same moment: exactly one gets it.
TEST_F(KelompokUji, KodeDiklaimDuaRelaySekaligusJatuhKeSatu) {
  PengaturanRedis atur = *uraiUrlRedis(redis_.url());
  KlienRedis ka(atur), kb(atur);
  StatistikRelay stat;
  BersamaRedis a(ka, stat, {.id = "relay-a", .alamat = "127.0.0.1:1"});
  BersamaRedis b(kb, stat, {.id = "relay-b", .alamat = "127.0.0.1:2"});
  std::atomic<int> menangA = 0, menangB = 0, kalah = 0;
  for (int i = 0; i < 200; ++i) {
    const std::vector<std::string> kandidat{susunTeks("9%05d", i)};
    auto catat = [&](std::atomic<int>& menang) {
      return [&](Hasil<int> r) {
        ASSERT_TRUE(r);
        (*r == 0 ? menang : kalah)++;
      };
    };
    a.klaim(kandidat, "", ModeKlaim::Apa, catat(menangA));
    b.klaim(kandidat, "", ModeKlaim::Apa, catat(menangB));
  }
  ka.tunggu();
  kb.tunggu();
  EXPECT_EQ(menangA + menangB, 200);
  EXPECT_EQ(kalah, 200);

  // Two hosts of one application come back with their old code on two relays at once.
  std::string kode;
  { auto t = tuan(0, &kode, "KAVR!kembar"); }
  std::this_thread::sleep_for(ms(100));  // the first link's code is given back
  // Both stay online until both have their answer.
  std::string k1, k2;
  std::unique_ptr<KlienRelayUji> t1;
  std::thread satu([&] { t1 = tuan(1, &k1, "KAVR!kembar", kode); });
  auto t2 = tuan(2, &k2, "KAVR!kembar", kode);
  satu.join();
  EXPECT_TRUE((k1 == kode) != (k2 == kode)) << k1 << " " << k2 << " " << kode;
}

// A relay killed with SIGKILL: sessions through it end with the usual reason, its hosts come
// back on the other relays under the same codes and are found again.
TEST_F(KelompokUji, RelayDibunuhTuannyaKembaliDenganKodeSama) {
  constexpr int kTuan = 10;
  std::vector<std::unique_ptr<KlienRelayUji>> t(kTuan);
  std::vector<std::string> kode(kTuan);
  for (int i = 0; i < kTuan; ++i) t[i] = tuan(0, &kode[i], susunTeks("KAVR!mati%d", i));
  auto v = ke(1);
  ASSERT_TRUE(v->salamPenonton(kode[0]));
  ASSERT_TRUE(t[0]->baca());  // remote_mulai

  ::kill(simpul_[0].proses->pid(), SIGKILL);
  auto akhir = v->baca();
  ASSERT_TRUE(akhir);
  EXPECT_EQ(akhir->Jenis, "remote_selesai");
  EXPECT_EQ(akhir->Teks, kSelesaiTuanPergi);
  EXPECT_TRUE(v->tungguTutup());

  for (int i = 0; i < kTuan; ++i) {
    EXPECT_TRUE(t[i]->tungguTutup());
    std::string baru;
    t[i] = tuan(1 + i % 2, &baru, susunTeks("KAVR!mati%d", i), kode[i]);
    EXPECT_EQ(baru, kode[i]) << "tuan " << i;
  }
  for (int i = 0; i < kTuan; ++i) {
    auto v2 = ke(2 - i % 2);
    EXPECT_TRUE(v2->salamPenonton(kode[i])) << "tuan " << i;
  }
}

// Redis stopped: what each relay holds goes on, new hosts are refused with a reason, and all is
// back once Redis is.
TEST_F(KelompokUji, RedisBerhentiLaluKembali) {
  std::string kodeA, kodeB;
  auto ta = tuan(0, &kodeA, "KAVR!a");
  auto tb = tuan(1, &kodeB, "KAVR!b");
  auto v = ke(2);
  ASSERT_TRUE(v->salamPenonton(kodeA));
  auto mulai = ta->baca();
  ASSERT_TRUE(mulai);

  redis_.henti();
  Pesan p;
  p.Jenis = "remote_teks";
  p.ID = mulai->ID;
  p.Teks = "masih jalan";
  ASSERT_TRUE(ta->kirim(p));
  auto sampai = v->baca();
  ASSERT_TRUE(sampai);
  EXPECT_EQ(sampai->Teks, "masih jalan");

  auto baru = ke(0);
  auto tolak = baru->salamTuan("KAVR!baru");
  ASSERT_FALSE(tolak);
  EXPECT_EQ(tolak.error().teks, kTolakBersama);
  // A viewer of a host on the same relay is still served.
  auto lokal = ke(1);
  EXPECT_TRUE(lokal->salamPenonton(kodeB));
  EXPECT_NE(isiBerkas(simpul_[0].log).find("tidak terjangkau"), std::string::npos);

  ASSERT_TRUE(redis_.mulaiLagi(false));
  std::string kodeC;
  EXPECT_TRUE(tungguSampai(
      [&] {
        auto k = ke(0);
        auto siap = k->salamTuan("KAVR!baru");
        return siap && (kodeC = kodeDari(siap)).size() == 6;
      },
      ms(10000)));
  // The viewer's relay finds the other relay's host again once the code is published again and
  // its own link is back (a few tries: each miss counts against the look-up limit).
  ASSERT_TRUE(tungguSampai(
      [&] {
        auto n = redis_.jalankan({"EXISTS", "kavra:kode:" + kodeB});
        return n && n->bilangan == 1;
      },
      ms(10000)));
  bool ketemu = false;
  for (int i = 0; i < kBatasCari - 1 && !ketemu; ++i) {
    if (i > 0) std::this_thread::sleep_for(ms(300));
    ketemu = static_cast<bool>(ke(2)->salamPenonton(kodeB));
  }
  EXPECT_TRUE(ketemu) << isiBerkas(simpul_[2].log);
  // The outage is logged once, however many commands failed.
  const std::string turun = "komputer baru ditolak sampai redis kembali";
  auto log = isiBerkas(simpul_[0].log);
  EXPECT_NE(log.find(turun), std::string::npos);
  EXPECT_EQ(log.find(turun), log.rfind(turun));
}

// Redis restarted empty: the relays publish their codes again, with their holders.
TEST_F(KelompokUji, RedisKosongKodeDiterbitkanLagi) {
  std::string kode;
  auto t = tuan(0, &kode, "KAVR!kosong");
  redis_.bunuh();
  ASSERT_TRUE(redis_.mulaiLagi(true));
  ASSERT_TRUE(tungguSampai(
      [&] {
        auto n = redis_.jalankan({"EXISTS", "kavra:kode:" + kode});
        return n && n->bilangan == 1;
      },
      ms(10000)));
  auto v = ke(1);
  EXPECT_TRUE(v->salamPenonton(kode));
  auto pemegang = redis_.jalankan({"EXISTS", "kavra:pemegang:" + kode});
  ASSERT_TRUE(pemegang);
  EXPECT_EQ(pemegang->bilangan, 1);
}

// A guesser spread over the relays gets the same number of tries as on one.
TEST_F(KelompokUji, BatasCariBerlakuLintasRelay) {
  std::string kode;
  auto t = tuan(0, &kode, "KAVR!batas");
  const std::string salah = kode == "000000" ? "000001" : "000000";
  for (int i = 0; i < kBatasCari; ++i) {
    auto v = ke(i % 3);
    auto r = v->salamPenonton(salah);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().teks, susunTeks(kTolakTakDikenal, salah)) << i;
  }
  for (int i = 0; i < 3; ++i) {
    auto v = ke(i);
    auto r = v->salamPenonton(kode);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().teks, kTolakBatasCari);
  }
}

// The TLS buffers of a link between relays count against the relay's memory budget: a relay
// without room for them refuses the viewer and goes on.
TEST_F(KelompokUji, TautanAntarRelayDalamAnggaranMemori) {
  std::string kode;
  auto t = tuan(0, &kode, "KAVR!anggaran");
  simpul_.push_back(mulaiSimpul(folder_ / "rahasia", {"--memory-max", "256KiB"}));
  auto v = ke(3);
  auto r = v->salamPenonton(kode);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, susunTeks(kTolakTakDikenal, kode));
  EXPECT_NE(isiBerkas(simpul_[3].log).find("memori relay penuh"), std::string::npos);
  // The host's own relay, with room, still carries a viewer to it.
  auto v2 = ke(1);
  EXPECT_TRUE(v2->salamPenonton(kode));
}

// A relay with another secret cannot reach the group's relays: its viewers are told the code's
// host cannot be reached, and the host never hears of them.
TEST_F(KelompokUji, RahasiaSalahDitolak) {
  std::string kode;
  auto t = tuan(0, &kode, "KAVR!rahasia");
  simpul_.push_back(
      mulaiSimpul(redis_.tulisRahasia("rahasia-lain", "rahasia-yang-bukan-milik-kelompok")));
  auto v = ke(3);
  auto r = v->salamPenonton(kode);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, susunTeks(kTolakTakDikenal, kode));
  EXPECT_FALSE(t->baca(ms(300)));
  EXPECT_TRUE(tungguSampai(
      [&] { return isiBerkas(simpul_[0].log).find("TLS") != std::string::npos; }, ms(5000)));
}

// The deployment of the README on loopback: the HAProxy configuration shipped beside it in front
// of three relays that take the PROXY header. Hosts spread over the relays, every host is found
// through the balancer, and a relay killed sends its hosts to the others under their codes.
class KelompokPenyeimbangUji : public KelompokUji {
 protected:
  std::vector<std::string> tambahan() const override { return {"--proxy-protocol", "tcp"}; }

  void SetUp() override {
    if (jalankanSh("command -v haproxy").second != 0) GTEST_SKIP() << "haproxy tidak terpasang";
    KelompokUji::SetUp();
    if (IsSkipped()) return;
    std::string cfg = isiBerkas(fs::path(KAVRA_SUMBER_RELAY) / "kelompok/haproxy.cfg");
    ASSERT_FALSE(cfg.empty());
    // The README shows this very file.
    EXPECT_NE(isiBerkas(fs::path(KAVRA_SUMBER_RELAY) / "README.md").find(cfg), std::string::npos);
    portLb_ = portBebas();
    auto ganti = [&cfg](const std::string& dari, const std::string& ke) {
      for (auto i = cfg.find(dari); i != std::string::npos; i = cfg.find(dari, i + ke.size())) {
        cfg.replace(i, dari.size(), ke);
      }
    };
    ganti("bind :2100", susunTeks("bind 127.0.0.1:%d", portLb_));
    ganti("bind :443", susunTeks("bind 127.0.0.1:%d", portBebas()));
    for (int i = 0; i < 3; ++i) {
      for (const char* port : {":2100", ":443"}) {
        ganti(susunTeks("10.0.0.1%d%s", i + 1, port), susunTeks("127.0.0.1:%d", simpul_[i].tcp));
      }
    }
    // Quicker checks than a deployment needs, so a dead relay leaves the rotation at once, and
    // no more links than a test's descriptor limit allows.
    ganti("inter 2s", "inter 100ms");
    ganti("maxconn 200000", "maxconn 2000");
    std::ofstream(folder_ / "haproxy.cfg") << cfg;
    lb_ = std::make_unique<ProsesUji>(
        std::vector<std::string>{"haproxy", "-db", "-f", (folder_ / "haproxy.cfg").string()},
        std::vector<std::string>{}, (folder_ / "haproxy.log").string());
    ASSERT_TRUE(tungguSampai([&] { return bisaSambung(portLb_); }, ms(10000)))
        << isiBerkas(folder_ / "haproxy.log");
  }

  std::unique_ptr<KlienRelayUji> lewatLb() { return KlienRelayUji::tcp(portLb_); }

  std::uint16_t portLb_ = 0;
  std::unique_ptr<ProsesUji> lb_;
};

TEST_F(KelompokPenyeimbangUji, TuanDanPenontonLewatPenyeimbang) {
  constexpr int kTuan = 30;
  std::vector<std::unique_ptr<KlienRelayUji>> t(kTuan);
  std::vector<std::string> kode(kTuan);
  for (int i = 0; i < kTuan; ++i) {
    t[i] = lewatLb();
    auto siap = t[i]->salamTuan(susunTeks("KAVR!lb%d", i));
    ASSERT_TRUE(siap) << siap.error().teks;
    kode[i] = kodeDari(siap);
  }
  // Spread over the relays, each of which saw the clients through their PROXY headers.
  int relayDenganTuan = 0;
  for (int i = 0; i < 3; ++i) {
    relayDenganTuan += metrik(i).find("kavra_relay_hosts 0\n") == std::string::npos;
  }
  EXPECT_EQ(relayDenganTuan, 3);
  for (int i = 0; i < kTuan; ++i) {
    auto v = lewatLb();
    ASSERT_TRUE(v->salamPenonton(kode[i])) << "tuan " << i;
  }

  ::kill(simpul_[0].proses->pid(), SIGKILL);
  int kembali = 0;
  for (int i = 0; i < kTuan; ++i) {
    if (!t[i]->tungguTutup(ms(300))) continue;
    ++kembali;
    t[i] = lewatLb();
    auto siap = t[i]->salamTuan(susunTeks("KAVR!lb%d", i), kode[i]);
    ASSERT_TRUE(siap) << siap.error().teks;
    EXPECT_EQ(kodeDari(siap), kode[i]) << "tuan " << i;
  }
  EXPECT_GT(kembali, 0);
  for (int i = 0; i < kTuan; ++i) {
    auto v = lewatLb();
    EXPECT_TRUE(v->salamPenonton(kode[i])) << "tuan " << i;
  }
}

}  // namespace
}  // namespace kavra

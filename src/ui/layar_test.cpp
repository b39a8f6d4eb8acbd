// The viewer windows' controller over real sessions: each test plays the host on the far end of
// a socket pair, so what the controller makes of the user's actions is read off the wire, and
// what the host says shows in the recording window side.
#include "ui/layar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "bantu/rekam_ui.h"
#include "bantu/tunggu_uji.h"
#include "jaringan/pasangan_soket.h"
#include "kodek/mutu.h"
#include "penonton/penonton.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"
#include "ui/pengaturan_ui.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using uji::RekamUI;

TEST(LayarTeks, LabelLaju) {
  struct Kasus {
    int kbps;
    const char* teks;
  } kasus[] = {{0, "0 KB/s"},      {1023, "1023 KB/s"}, {1024, "1.0 MB/s"},
               {1536, "1.5 MB/s"}, {2048, "2.0 MB/s"},  {10291, "10.0 MB/s"}};
  for (const auto& k : kasus) EXPECT_EQ(ukuranKB(k.kbps), k.teks) << k.kbps;
}

TEST(LayarTeks, LabelMutu) {
  struct Kasus {
    const char* mutu;
    const char* nama;
    const char* label;
  } kasus[] = {
      {"otomatis", "", "Otomatis"},    {"otomatis", "Normal", "Otomatis (Normal)"},
      {"tetap:0", "", "Tajam"},        {"tetap:2", "Normal", "Hemat"},
      {"tetap:4", "", "Sangat hemat"}, {"tetap:9", "", ""},
  };
  for (const auto& k : kasus) EXPECT_EQ(labelMutu(k.mutu, k.nama), k.label) << k.mutu;
}

TEST(LayarTeks, MenuMonitorMencentangPilihan) {
  const std::vector<MonitorRemote> dua = {{0, 1920, 1080, true}, {1, 1280, 1024, false}};
  struct Kasus {
    int pilih;
    std::vector<bool> centang;
  } kasus[] = {{-2, {true, false, false}}, {1, {false, true, false}}, {-1, {false, false, true}}};
  for (const auto& k : kasus) {
    const auto menu = menuMonitor(dua, k.pilih);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0], (PilihanMonitor{"Monitor 1  1920×1080 (utama)", 0, k.centang[0]}));
    EXPECT_EQ(menu[1], (PilihanMonitor{"Monitor 2  1280×1024", 1, k.centang[1]}));
    EXPECT_EQ(menu[2], (PilihanMonitor{"Semua monitor", -1, k.centang[2]}));
  }
  // One monitor: no "all" item; none: an empty menu.
  EXPECT_EQ(menuMonitor({{0, 800, 600, true}}, -2),
            (std::vector<PilihanMonitor>{{"Monitor 1  800×600 (utama)", 0, true}}));
  EXPECT_TRUE(menuMonitor({}, -2).empty());
}

class PengendaliLayarUji : public ::testing::Test {
 protected:
  void SetUp() override {
    pasangJembatanUI(ui_);
    aturTundaPutus(10s);
  }
  void TearDown() override {
    layar_.reset();
    pasangJembatanUI(nullptr);
    aturPengaturanUI({});
  }

  static void aturTundaPutus(std::chrono::milliseconds t) {
    PengaturanUI u;
    u.tundaPutus = t;
    aturPengaturanUI(u);
  }

  // A plain session (no end-to-end handshake) over a socket pair; the test holds the host's end.
  std::shared_ptr<Penonton> sesi(std::chrono::milliseconds tundaTutup = 50ms) {
    PasanganSoket ps;
    SambunganRelay s;
    s.mentah = ps.a;
    s.tulis = std::make_shared<Penulis>(ps.a);
    s.baca = std::make_shared<Pembaca>(ps.a);
    s.jawab = {{"komputer", "meja"}, {"os", "Linux"}};
    tuan_ = ps.b;
    tulisTuan_ = std::make_shared<Penulis>(ps.b);
    bacaTuan_ = std::make_shared<Pembaca>(ps.b);
    PengaturanPenonton atur;
    atur.sandi = false;
    atur.tundaTutup = tundaTutup;
    atur.statistik = 10min;  // no refreshes of its own
    return std::make_shared<Penonton>(std::move(s), "123456", atur);
  }

  void tulisTuan(const char* jenis, const std::string& teks) {
    Pesan p;
    p.Jenis = jenis;
    p.Teks = teks;
    ASSERT_TRUE(tulisTuan_->Tulis(p));
  }

  // Everything the viewer sent until its link closed, as "jenis teks" lines.
  std::vector<std::string> bacaSampaiTutup() {
    std::vector<std::string> semua;
    while (auto p = bacaTuan_->Baca()) semua.push_back(p->Jenis + " " + p->Teks);
    return semua;
  }

  bool tunggu(std::function<bool(RekamUI&)> f) { return ui_->tunggu(std::move(f), 20s); }

  std::shared_ptr<RekamUI> ui_ = std::make_shared<RekamUI>();
  std::atomic<int> berakhir_{0};
  std::unique_ptr<PengendaliLayar> layar_ =
      std::make_unique<PengendaliLayar>([this] { ++berakhir_; });
  std::shared_ptr<KoneksiTcp> tuan_;
  std::shared_ptr<Penulis> tulisTuan_;
  std::shared_ptr<Pembaca> bacaTuan_;
};

// The window's actions leave as the wire forms the host reads, in order; an action for a window
// that is not open sends nothing. Ending the controller tells the host and closes the link.
TEST_F(PengendaliLayarUji, AksiJendelaMenjadiPesanKabelBerurutan) {
  const int n = layar_->buka(sesi());
  EXPECT_TRUE(tunggu([&](RekamUI& r) { return r.jendela[n].judul == "meja — Vevize Kavra"; }));

  layar_->mouse(n, {JenisMouse::Gerak, 5, 6});
  layar_->mouse(n, {JenisMouse::Tekan, 10, 20, TombolMouse::Kanan});
  layar_->mouse(n + 1, {JenisMouse::Tekan, 1, 1});  // no such window
  layar_->mouse(n, {JenisMouse::Lepas, 11, 21, TombolMouse::Tengah});
  layar_->roda(n, -240);
  layar_->kunci(n, {65, false});
  layar_->kunci(n, {65, true});
  layar_->perintah(n, {.aksi = AksiBilah::Cad});
  layar_->perintah(n, {.aksi = AksiBilah::Monitor, .monitor = -1});
  layar_->perintah(n, {.aksi = AksiBilah::Mutu, .mutu = "tetap:2"});
  layar_->perintah(n, {.aksi = AksiBilah::Mutu, .mutu = "tetap:9"});  // not an option
  layar_->perintah(n + 1, {.aksi = AksiBilah::Putus});
  layar_->tempel(n, "ls\x1b[201~\r\nid");
  layar_->tempel(n, "\x1b");  // nothing left once cleaned
  EXPECT_TRUE(tunggu([&](RekamUI& r) { return r.jendela[n].info.mutuLabel == "Hemat"; }));
  EXPECT_TRUE(layar_->ada(n));
  EXPECT_FALSE(layar_->ada(n + 1));

  layar_.reset();
  EXPECT_EQ(bacaSampaiTutup(), (std::vector<std::string>{
                                   R"(remote_input {"t":"m","x":5,"y":6})",
                                   R"(remote_input {"b":2,"t":"d","x":10,"y":20})",
                                   R"(remote_input {"b":1,"t":"u","x":11,"y":21})",
                                   R"(remote_input {"d":-240,"t":"w"})",
                                   R"(remote_input {"k":65,"t":"k","u":false})",
                                   R"(remote_input {"k":65,"t":"k","u":true})",
                                   R"(remote_input {"t":"cad"})",
                                   R"(remote_input {"t":"layar","x":-1})",
                                   "remote_opsi tetap:2",
                                   R"(remote_input {"t":"tempel","teks":"ls[201~\nid"})",
                                   "remote_henti ",
                               }));
  EXPECT_EQ(berakhir_, 0) << "no end is reported while the controller goes";
}

// The host's notices show in the window; its end keeps the window open with the reason until
// the user closes it.
TEST_F(PengendaliLayarUji, TuanMengakhiriJendelaTetapTerbukaDenganAlasan) {
  const int n = layar_->buka(sesi());
  tulisTuan("remote_info", "layar 800x600");
  EXPECT_TRUE(tunggu([&](RekamUI& r) { return r.jendela[n].info.teksTengah == "layar 800x600"; }));
  tulisTuan("remote_teks",
            R"({"jenis":"layar_daftar","daftar":[{"no":0,"w":800,"h":600,"utama":true},)"
            R"({"no":1,"w":640,"h":480,"utama":false}],"pilih":1})");
  EXPECT_TRUE(tunggu([&](RekamUI& r) {
    return r.jendela[n].monitor ==
           std::vector<PilihanMonitor>{{"Monitor 1  800×600 (utama)", 0, false},
                                       {"Monitor 2  640×480", 1, true},
                                       {"Semua monitor", -1, false}};
  }));
  EXPECT_EQ(ui_->baca([&](RekamUI& r) { return r.jendela[n].info.nMon; }), 2);

  tulisTuan("remote_selesai", "Diputus oleh pengguna komputer itu");
  EXPECT_TRUE(tunggu([&](RekamUI& r) { return r.jendela[n].info.status == 2; }));
  EXPECT_EQ(ui_->baca([&](RekamUI& r) { return r.jendela[n].info.teksTengah; }),
            "Vevize selesai: Diputus oleh pengguna komputer itu");
  ASSERT_TRUE(tungguSampai([&] { return berakhir_ == 1; }));
  EXPECT_TRUE(layar_->ada(n));
  EXPECT_TRUE(ui_->baca([&](RekamUI& r) { return r.jendela[n].terbuka; }));

  layar_->perintah(n, {.aksi = AksiBilah::Putus});  // ended: closes at once
  EXPECT_FALSE(layar_->ada(n));
  EXPECT_FALSE(ui_->baca([&](RekamUI& r) { return r.jendela[n].terbuka; }));
  EXPECT_EQ(berakhir_, 1);
}

// Disconnecting tells the host, and the window closes once the session is over, without showing
// it as ended.
TEST_F(PengendaliLayarUji, PutusMenutupJendelaSetelahSesiSelesai) {
  const int n = layar_->buka(sesi());
  layar_->perintah(n, {.aksi = AksiBilah::Putus});
  EXPECT_EQ(bacaSampaiTutup(), (std::vector<std::string>{"remote_henti "}));
  EXPECT_TRUE(tunggu([&](RekamUI& r) { return !r.jendela[n].terbuka; }));
  EXPECT_FALSE(layar_->ada(n));
  ASSERT_TRUE(tungguSampai([&] { return berakhir_ == 1; }));
  EXPECT_NE(ui_->baca([&](RekamUI& r) { return r.jendela[n].info.status; }), 2);
}

// A session that does not end after a disconnect still loses its window after tundaPutus.
TEST_F(PengendaliLayarUji, JendelaTertutupSetelahTundaPutusBilaSesiTakBerakhir) {
  aturTundaPutus(30ms);
  const int n = layar_->buka(sesi(10min));
  layar_->perintah(n, {.aksi = AksiBilah::Putus});
  EXPECT_TRUE(tunggu([&](RekamUI& r) { return !r.jendela[n].terbuka; }));
  EXPECT_FALSE(layar_->ada(n));
}

// The controller goes in bounded time whatever its sessions and tasks are waiting for: a loop
// blocked on a read, a delayed close, a close fallback and a file send waiting for the host.
// Every session is let go with it.
TEST_F(PengendaliLayarUji, BerakhirTanpaMenungguTundaanDanMelepasSesi) {
  auto p = sesi(10min);
  std::weak_ptr<Penonton> w = p;
  const int n = layar_->buka(std::move(p));
  const auto file = std::filesystem::temp_directory_path() / "kavra-layar-uji.txt";
  std::ofstream(file) << "isi";
  layar_->tempelFile(n, {file});
  layar_->perintah(n, {.aksi = AksiBilah::Putus});
  layar_.reset();
  EXPECT_TRUE(w.expired());
  const auto pesan = bacaSampaiTutup();
  EXPECT_NE(std::find(pesan.begin(), pesan.end(), "remote_henti "), pesan.end());
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace kavra

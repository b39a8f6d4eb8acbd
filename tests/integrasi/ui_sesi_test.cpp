// The window logic over a whole session: the connect flow of the main window opens a viewer
// window for the real host agent (test platform) through the real relay, and the recording
// window side sees what a person would: the waiting text, the live picture patched from the
// pixels it is handed, the toolbar's information, and the ended state with its reason. The
// user's input and toolbar actions reach the host.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "bantu/gambar_uji.h"
#include "bantu/rekam_ui.h"
#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "dasar/nama.h"
#include "layar/pengaturan_layar.h"
#include "penonton/penonton.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/papan_uji.h"
#include "platform/uji/platform_uji.h"
#include "relay/server_relay.h"
#include "tuan/agen_tuan.h"
#include "ui/layar.h"
#include "ui/pengaturan_ui.h"
#include "ui/utama.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using uji::RekamUI;

constexpr int kLebar = 640, kTinggi = 400;

// A flat picture with one rectangle of another colour (solid boxes arrive losslessly).
std::vector<std::uint8_t> gambar(std::uint32_t latar, int x0, int y0, int x1, int y1,
                                 std::uint32_t isi) {
  uji::GambarUji g(kLebar, kTinggi, latar);
  g.kotak(x0, y0, x1, y1, isi);
  return std::move(g.data);
}

class UiSesiUji : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay_.mulai({.awalan = "kavra-ui"}));

    aturUlangSuntik();  // click counting starts afresh
    PengaturanLayar l;
    l.tunda = 30ms;
    aturPengaturanLayar(l);
    plat_ = std::make_shared<PlatformUji>();
    plat_->aturLayar({{0, 0, kLebar, kTinggi}}, 0);
    pasangPlatform(plat_);
    aturGambar(gambar(0x2D5A88, 0, 0, 0, 0, 0));
    pelukis_ = std::jthread([this](std::stop_token st) {
      while (!st.stop_requested()) {
        std::vector<std::uint8_t> px;
        {
          std::lock_guard k(gambarMu_);
          px = gambar_;
        }
        if (plat_->berjalan()) plat_->lukis(px);
        std::this_thread::sleep_for(5ms);
      }
    });

    pasangJembatanUI(ui_);
    PengaturanUI u;
    u.tundaPutus = 300ms;
    u.penonton.statistik = 50ms;
    u.penonton.tundaTutup = 100ms;
    aturPengaturanUI(u);
    PengaturanTuan t;
    t.tungguGagal = t.tungguTolak = t.tungguDimatikan = t.tungguPutus = 50ms;
    tuan_ = std::make_unique<AgenTuan>(t);
    tuan_->mulai();
    tungguSampai([this] { return tuan_->cuplikan().status == "siap"; }, 20s);
    kode_ = tuan_->cuplikan().kode;
    ASSERT_EQ(kode_.size(), 6u);
    // Host and viewer share this process: the main window would refuse its own code, so the
    // test hides the host's code from it.
    tuan_->ubahTampilan([](CuplikanTuan& c) { c.kode = ""; });
    utama_ = std::make_unique<PengendaliUtama>(
        *tuan_, [this](std::shared_ptr<Penonton> p) { layar_->buka(std::move(p)); });
  }

  void TearDown() override {
    tuan_->henti();  // ends the host's sessions; the viewers' loops end with them
    relay_.hentiRelay();
    utama_->tungguTugas();  // no connect flow opens a window after this
    layar_.reset();
    utama_.reset();
    tuan_.reset();
    pelukis_ = {};
    pasangPlatform(nullptr);
    pasangPapan(nullptr);
    pasangJembatanUI(nullptr);
    aturPengaturanUI({});
    aturPengaturanLayar({});
    aturUlangSuntik();
    relay_.henti();
  }

  void aturGambar(std::vector<std::uint8_t> px) {
    std::lock_guard k(gambarMu_);
    gambar_ = std::move(px);
  }

  // Connects through the main window's flow and returns the new window's number.
  int hubungkan() {
    utama_->hubungkan(kode_.substr(0, 3) + " " + kode_.substr(3));
    int n = 0;
    EXPECT_TRUE(ui_->tunggu([&](RekamUI& r) {
      for (const auto& u : r.urutan)
        if (u.starts_with("buka ")) n = std::stoi(u.substr(5));
      return n != 0;
    }));
    return n;
  }

  // Waits until window n shows exactly the host's picture.
  bool gambarSama(int n) {
    std::vector<std::uint8_t> px;
    {
      std::lock_guard k(gambarMu_);
      px = gambar_;
    }
    return ui_->tunggu([&](RekamUI& r) {
      auto& j = r.jendela[n];
      return j.info.status == 1 && j.lebar == kLebar && j.tinggi == kTinggi && j.piksel == px;
    });
  }

  RelayLokalUji relay_;
  std::shared_ptr<PlatformUji> plat_;
  std::mutex gambarMu_;
  std::vector<std::uint8_t> gambar_;
  std::jthread pelukis_;
  std::unique_ptr<AgenTuan> tuan_;
  std::unique_ptr<PengendaliUtama> utama_;
  std::string kode_;
  std::shared_ptr<RekamUI> ui_ = std::make_shared<RekamUI>();
  // Ends a viewer session's busy message in the main view, as the program wires it.
  std::unique_ptr<PengendaliLayar> layar_ = std::make_unique<PengendaliLayar>([this] {
    if (utama_) utama_->aturPesanKanan("", true, false);
  });
};

TEST_F(UiSesiUji, JendelaMenampilkanGambarHidupDanMengirimMasukanPengguna) {
  const int n = hubungkan();
  ASSERT_NE(n, 0);
  const std::string nama = namaKomputer();
  EXPECT_EQ(ui_->baca([&](RekamUI& r) { return r.jendela[n].judul; }), nama + " — Vevize Kavra");
  ASSERT_TRUE(gambarSama(n));
  EXPECT_TRUE(ui_->baca([&](RekamUI& r) {
    for (const auto& u : r.utama)
      if (u.pesanKanan == "Tersambung. Menunggu izin dari " + nama + "…") return true;
    return false;
  }));
  // The first refresh showed the waiting text before the picture came.
  EXPECT_EQ(ui_->baca([&](RekamUI& r) { return r.jendela[n].semuaInfo.front(); }).status, 0);
  const InfoLayar info = ui_->baca([&](RekamUI& r) { return r.jendela[n].info; });
  EXPECT_TRUE(info.info.starts_with(nama + " · Linux")) << info.info;
  EXPECT_NE(info.info.find(" · 640×400 · "), std::string::npos) << info.info;
  EXPECT_EQ(info.mutu, "otomatis");

  // A small change hands over only its own pixels.
  const std::size_t sebelum = ui_->baca([&](RekamUI& r) { return r.jendela[n].bytePiksel; });
  aturGambar(gambar(0x2D5A88, 100, 100, 164, 132, 0xE0A030));
  ASSERT_TRUE(gambarSama(n));
  const std::size_t sesudah = ui_->baca([&](RekamUI& r) { return r.jendela[n].bytePiksel; });
  EXPECT_LT(sesudah - sebelum, std::size_t(kLebar) * kTinggi) << "a quarter of one picture";

  plat_->kosongkanCatatan();
  layar_->mouse(n, {JenisMouse::Tekan, 100, 50, TombolMouse::Kiri});
  layar_->mouse(n, {JenisMouse::Lepas, 100, 50, TombolMouse::Kiri});
  layar_->kunci(n, {65, false});
  layar_->kunci(n, {65, true});
  layar_->roda(n, -120);
  ASSERT_TRUE(plat_->tungguCatatan(5, 10s)) << ::testing::PrintToString(plat_->catatanTeks());
  const auto catatan = plat_->catatanTeks();
  EXPECT_EQ(catatan[0], "tekan kiri 100,50 k1");
  EXPECT_EQ(catatan[1], "lepas kiri 100,50 k1");
  EXPECT_TRUE(catatan[2].starts_with("turun w65")) << catatan[2];
  EXPECT_TRUE(catatan[3].starts_with("naik w65")) << catatan[3];
  EXPECT_EQ(catatan[4], "roda -3");

  layar_->perintah(n, {.aksi = AksiBilah::Mutu, .mutu = "tetap:2"});
  EXPECT_EQ(ui_->baca([&](RekamUI& r) { return r.jendela[n].info.mutuLabel; }), "Hemat");

  // Disconnecting stops the host's session, closes the window and clears the main window's
  // message; nothing of the session is shown as ended.
  layar_->perintah(n, {.aksi = AksiBilah::Putus});
  EXPECT_TRUE(ui_->tunggu([&](RekamUI& r) { return !r.jendela[n].terbuka; }));
  EXPECT_FALSE(layar_->ada(n));
  EXPECT_TRUE(ui_->tunggu([](RekamUI& r) { return r.utama.back().pesanKanan.empty(); }));
  EXPECT_NE(ui_->baca([&](RekamUI& r) { return r.jendela[n].info.status; }), 2);
  tungguSampai([this] { return tuan_->cuplikan().remoteNama.empty(); }, 10s);
  EXPECT_EQ(tuan_->cuplikan().remoteNama, "");
}

TEST_F(UiSesiUji, TuanMemutusMembiarkanJendelaTerbukaDenganAlasan) {
  const int n = hubungkan();
  ASSERT_TRUE(gambarSama(n));
  utama_->putuskan();
  EXPECT_TRUE(ui_->tunggu([&](RekamUI& r) { return r.jendela[n].info.status == 2; }));
  const InfoLayar info = ui_->baca([&](RekamUI& r) { return r.jendela[n].info; });
  EXPECT_EQ(info.teksTengah, "Vevize selesai: Diputus oleh pengguna komputer itu");
  EXPECT_EQ(info.info.find("fps"), std::string::npos) << "no rate once ended: " << info.info;
  EXPECT_TRUE(layar_->ada(n));
  EXPECT_TRUE(ui_->baca([&](RekamUI& r) { return r.jendela[n].terbuka; }));
  // Closing an ended window closes it at once.
  layar_->perintah(n, {.aksi = AksiBilah::Putus});
  EXPECT_FALSE(layar_->ada(n));
  EXPECT_FALSE(ui_->baca([&](RekamUI& r) { return r.jendela[n].terbuka; }));
}

TEST_F(UiSesiUji, PermintaanDitolakMengakhiriJendelaDanMenaikkanJendelaUtamaSementara) {
  ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
  const int n = hubungkan();
  ASSERT_NE(n, 0);
  tungguSampai([this] { return !tuan_->cuplikan().izinNama.empty(); }, 10s);
  const ModelUtama m = utama_->model();
  EXPECT_EQ(m.izinNama, namaKomputer());
  EXPECT_GE(m.izinSisa, 59);
  EXPECT_LE(m.izinSisa, 60);
  utama_->jawabIzin(false);
  EXPECT_TRUE(ui_->tunggu([&](RekamUI& r) { return r.jendela[n].info.status == 2; }));
  const InfoLayar info = ui_->baca([&](RekamUI& r) { return r.jendela[n].info; });
  EXPECT_EQ(info.teksTengah, "Vevize selesai: Ditolak oleh pengguna komputer itu");
  EXPECT_EQ(info.info.find("×"), std::string::npos) << "no picture ever came: " << info.info;
  EXPECT_EQ(ui_->baca([](RekamUI& r) { return r.depan; }), (std::vector<int>{1, 0}));
}

// The window's paste sends cleaned text only, and a text over the limit stays here with a notice
// in the window; a text the host user copies over the limit shows the host's notice there.
TEST_F(UiSesiUji, TeksTempelDibersihkanDanYangBesarMenjadiPemberitahuanDiJendela) {
  auto papan = std::make_shared<PapanUji>();
  pasangPapan(papan);
  PengaturanLayar l;
  l.tunda = 30ms;
  l.periksaPapan = 10ms;
  l.batasTeksPapan = 16;
  aturPengaturanLayar(l);
  PengaturanUI u = pengaturanUI();
  u.penonton.batasTeksPapan = 16;
  aturPengaturanUI(u);
  const int n = hubungkan();
  ASSERT_TRUE(gambarSama(n));
  auto infoBaris = [&](const std::string& harap) {
    return ui_->tunggu([&](RekamUI& r) { return r.jendela[n].info.info == harap; });
  };

  plat_->kosongkanCatatan();
  layar_->tempel(n, "ls\x1b[201~\r\nid\u202e");
  EXPECT_TRUE(tungguSampai([&] { return papan->baca() == "ls[201~\nid"; }));
  layar_->tempel(n, std::string(17, 'x'));
  EXPECT_TRUE(
      infoBaris("⚠ Teks di clipboard terlalu besar (17 B), tidak ditempel ke komputer itu"));
  layar_->kunci(n, {65, false});  // the link is in order: later input arrives after nothing else
  ASSERT_TRUE(plat_->tungguCatatan(3, 10s));
  const auto catatan = plat_->catatanTeks();
  EXPECT_EQ(std::count(catatan.begin(), catatan.end(), "turun w86 h9 m100000"), 1)
      << ::testing::PrintToString(catatan);
  EXPECT_EQ(papan->baca(), "ls[201~\nid");

  papan->atur(std::string(20, 'y'));
  EXPECT_TRUE(infoBaris("⚠ Teks yang disalin di komputer itu terlalu besar (20 B), tidak dikirim"));
  EXPECT_NE(ui_->baca([&](RekamUI& r) { return r.jendela[n].info.status; }), 2);
}

}  // namespace
}  // namespace kavra

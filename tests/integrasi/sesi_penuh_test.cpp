// A whole session in one process: the real relay on loopback, the host agent on the test
// platform with the test-mode grant, and the real viewer session. The viewer's canvas follows the
// host's screen exactly (changes, a display switch, a quality change), its input arrives as the
// right primitive events, and each side's end reaches the other.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "bantu/gambar_uji.h"
#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/antrian.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "kodek/mutu.h"
#include "layar/pengaturan_layar.h"
#include "penonton/penonton.h"
#include "platform/papan_teks.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/papan_uji.h"
#include "platform/uji/platform_uji.h"
#include "relay/server_relay.h"
#include "tuan/agen_tuan.h"
#include "tuan/sesi_remote.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

using uji::GambarUji;

GambarUji desktop(int w, int h, std::uint32_t latar, int benih) {
  GambarUji g(w, h, latar);
  g.kotak(37, 21, w / 2 + 150, h / 2 + 100, 0xFFFFFF);
  g.kotak(37, 21, w / 2 + 150, 45, 0x3050A0);
  g.tulisan(45, 55, w / 2 + 140, h / 2 + 90, 0xFFFFFF, benih);
  g.kotak(w - 200, h - 150, w - 13, h - 37, 0xE0A030);
  g.kotak(0, h - 24, w, h, 0x202020);
  return g;
}

// Two displays of different sizes side by side; the first is the main one.
constexpr BatasLayar kLayar0{0, 0, 1024, 640};
constexpr BatasLayar kLayar1{1024, 0, 800, 480};

class SesiPenuhUji : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay_.mulai({.awalan = "kavra-sesi"}));

    // Click counting reads a clock the test moves; refinement follows a still screen quickly.
    aturUlangSuntik();
    PengaturanSuntik s;
    s.jam = [this] { return jam_.load(); };
    s.jedaTempel = 0us;
    aturPengaturanSuntik(std::move(s));
    PengaturanLayar l;
    l.tunda = 30ms;
    l.periksaPapan = 10ms;
    aturPengaturanLayar(l);
    // What the host clipboard holds before a session starts is never sent.
    papan_ = std::make_shared<PapanUji>();
    papan_->atur("sebelum sesi");
    pasangPapan(papan_);

    plat_ = std::make_shared<PlatformUji>();
    plat_->aturLayar({kLayar0, kLayar1}, 0);
    pasangPlatform(plat_);
    layar_ = {desktop(1024, 640, 0x2D5A88, 0), desktop(800, 480, 0x206040, 3)};
    pelukis_ = std::jthread([this](std::stop_token st) { lukisTerus(st); });

    mulaiTuan();
    p_ = sambung();
  }

  void TearDown() override {
    tuan_ = {};  // stops the host loop, its sessions and their tasks
    for (auto& [p, loop] : penonton_) {
      p->putuskan();
      loop.join();
    }
    penonton_.clear();
    pelukis_ = {};
    relay_.henti();
    pasangPlatform(nullptr);
    pasangPapan(nullptr);
    aturPengaturanLayar({});
    aturPengaturanSuntik({});
    aturUlangSuntik();
  }

  void mulaiTuan() {
    tuan_ = std::make_unique<AgenTuan>(atur_);
    tuan_->mulai();
    ASSERT_TRUE(tungguSampai([this] { return tuan_->cuplikan().status == "siap"; }));
    kode_ = tuan_->cuplikan().kode;
    ASSERT_EQ(kode_.size(), 6u) << kode_;
  }

  // Connects a viewer to the host's code and runs its message loop; its end texts go to akhir_.
  std::shared_ptr<Penonton> sambung() {
    PengaturanPenonton a;
    a.statistik = 50ms;
    a.tundaTutup = 100ms;
    auto p = sambungPenonton(kode_, a);
    EXPECT_TRUE(p) << p.error().teks;
    if (!p) return nullptr;
    (*p)->dengar({.papan = [this](const std::string& t) { papanPenonton_.taruh(t); },
                  .akhir = [this](const std::string& t) { akhir_.taruh(t); }});
    std::jthread loop([v = *p] { v->jalankan(); });
    penonton_.emplace_back(*p, std::move(loop));
    return *p;
  }

  // Paints the model picture of the captured display again and again, as a live screen would;
  // pictures of the wrong size (a display switch in between) are dropped by the platform.
  void lukisTerus(std::stop_token st) {
    std::vector<std::uint8_t> salinan;
    while (!st.stop_requested()) {
      const int i = plat_->indeksTangkap();
      if (plat_->berjalan() && i >= 0 && i < 2) {
        {
          std::lock_guard k(layarMu_);
          salinan = layar_[static_cast<std::size_t>(i)].data;
        }
        plat_->lukis(salinan);
      }
      std::this_thread::sleep_for(5ms);
    }
  }

  // Changes the model picture of display `i` with `ubah`.
  template <class F>
  void ubahLayar(int i, F ubah) {
    std::lock_guard k(layarMu_);
    ubah(layar_[static_cast<std::size_t>(i)]);
  }
  GambarUji salinLayar(int i) {
    std::lock_guard k(layarMu_);
    return layar_[static_cast<std::size_t>(i)];
  }

  // Waits until the viewer's canvas is exactly display `i`'s picture.
  ::testing::AssertionResult kanvasSama(Penonton& p, int i) {
    const GambarUji g = salinLayar(i);
    auto sama = [&] {
      const CuplikanPenonton c = p.cuplikan();
      return c.lebar == g.lebar && c.tinggi == g.tinggi && p.salinPiksel() == g.data;
    };
    if (tungguSampai(sama)) return ::testing::AssertionSuccess();
    const CuplikanPenonton c = p.cuplikan();
    const std::vector<std::uint8_t> piksel = p.salinPiksel();
    auto r = ::testing::AssertionFailure()
             << "kanvas " << c.lebar << "x" << c.tinggi << ", layar " << g.lebar << "x" << g.tinggi;
    if (piksel.size() == g.data.size()) {
      std::size_t beda = 0, awal = g.data.size();
      for (std::size_t j = 0; j < g.data.size(); ++j) {
        if (piksel[j] == g.data[j]) continue;
        ++beda;
        awal = std::min(awal, j);
      }
      r << ", " << beda << " byte berbeda, pertama di piksel " << awal / 4 % g.lebar << ","
        << awal / 4 / g.lebar;
    }
    return r;
  }

  std::string isiLog() {
    std::ifstream f(relay_.data() / "remote-kavra.log");
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  RelayLokalUji relay_;
  std::shared_ptr<PlatformUji> plat_;
  std::atomic<double> jam_{1000.0};
  PengaturanTuan atur_ = [] {
    PengaturanTuan a;
    a.tungguGagal = a.tungguTolak = a.tungguDimatikan = a.tungguPutus = 50ms;
    a.batasTerima = a.batasHalo = a.batasHubungLayar = 10s;
    a.jendelaStatistikUji = 100ms;
    return a;
  }();
  std::mutex layarMu_;
  std::vector<GambarUji> layar_;  // the screen of each display, under layarMu_
  std::jthread pelukis_;
  std::unique_ptr<AgenTuan> tuan_;
  std::string kode_;
  std::shared_ptr<Penonton> p_;
  std::vector<std::pair<std::shared_ptr<Penonton>, std::jthread>> penonton_;
  Antrian<std::string> akhir_{8};
  std::shared_ptr<PapanUji> papan_;
  Antrian<std::string> papanPenonton_{64};  // texts the viewer was told the host copied
};

TEST_F(SesiPenuhUji, KanvasSamaDenganLayarTuanDanMengikutiPerubahan) {
  ASSERT_TRUE(p_);
  ASSERT_TRUE(kanvasSama(*p_, 0));
  {
    EXPECT_EQ(p_->cuplikan().status, "tersambung, layar 1024x640");
    EXPECT_EQ(p_->cuplikan().kursor, "default");
    EXPECT_EQ(p_->cuplikan().mutuNama, "Normal");
    EXPECT_EQ(p_->cuplikan().monitor,
              (std::vector<MonitorRemote>{{0, 1024, 640, true}, {1, 800, 480, false}}));
    EXPECT_EQ(p_->cuplikan().pilihLyr, -2);
  }
  EXPECT_TRUE(tungguSampai([this] { return !tuan_->cuplikan().remoteNama.empty(); }));

  // A 400 x 300 region repaints, off the tile grid, twice.
  for (int benih = 1; benih <= 2; ++benih) {
    const std::int64_t sebelum = p_->cuplikan().nomor;
    ubahLayar(0, [&](GambarUji& g) {
      g.kotak(301, 203, 701, 503, 0xF0F0E0);
      g.tulisan(309, 211, 693, 495, 0xF0F0E0, benih);
    });
    ASSERT_TRUE(kanvasSama(*p_, 0)) << "perubahan " << benih;
    // Boxes show before their message counts as applied.
    EXPECT_TRUE(tungguSampai([&] { return p_->cuplikan().nomor > sebelum; }));
  }
}

TEST_F(SesiPenuhUji, MasukanPenontonSampaiSebagaiPrimitif) {
  ASSERT_TRUE(p_);
  ASSERT_TRUE(kanvasSama(*p_, 0));
  plat_->kosongkanCatatan();
  auto m = [](int x, int y) { return Json{{"t", "m"}, {"x", x}, {"y", y}}; };
  auto d = [](int x, int y, int b) { return Json{{"t", "d"}, {"x", x}, {"y", y}, {"b", b}}; };
  auto u = [](int x, int y, int b) { return Json{{"t", "u"}, {"x", x}, {"y", y}, {"b", b}}; };
  auto w = [](int n) { return Json{{"t", "w"}, {"d", n}}; };
  auto k = [](int kode, bool lepas) { return Json{{"t", "k"}, {"k", kode}, {"u", lepas}}; };
  const std::pair<Json, std::vector<std::string>> kasus[] = {
      {m(10, 20), {"gerak 10,20"}},
      // A click, then a double click a little further away, then a drag clamped at the edge.
      {d(100, 50, 0), {"tekan kiri 100,50 k1"}},
      {u(100, 50, 0), {"lepas kiri 100,50 k1"}},
      {d(300, 200, 0), {"tekan kiri 300,200 k1"}},
      {u(300, 200, 0), {"lepas kiri 300,200 k1"}},
      {d(302, 201, 0), {"tekan kiri 302,201 k2"}},
      {u(302, 201, 0), {"lepas kiri 302,201 k2"}},
      {d(500, 300, 0), {"tekan kiri 500,300 k1"}},
      {m(520, 310), {"seret kiri 520,310"}},
      {k(12, false), {}},  // keeps the moves apart: a move waiting behind a move is merged
      {m(2000, -5), {"seret kiri 1023,0"}},
      {u(1023, 0, 0), {"lepas kiri 1023,0 k1"}},
      {w(120), {"roda 3"}},
      {w(-240), {"roda -6"}},
      {w(-20), {"roda -1"}},
      // Shift held over a right drag; the viewer's Ctrl+C arrives as Command+C.
      {k(16, false), {"turun w16 h56 m20000"}},
      {d(30, 40, 2), {"tekan kanan 30,40 k1 m20000"}},
      {m(35, 45), {"seret kanan 35,45 m20000"}},
      {u(35, 45, 2), {"lepas kanan 35,45 k1 m20000"}},
      {Json{{"t", "cad"}}, {"turun w27 h53 m180000", "naik w27 h53 m180000"}},
      {k(16, true), {"naik w16 h56 m0"}},
      {k(17, false), {"turun w17 h55 m100000"}},
      {k(67, false), {"turun w67 h8 m100000"}},
      {k(67, true), {"naik w67 h8 m100000"}},
      {k(17, true), {"naik w17 h55 m0"}},
      {k(12, false), {}},  // no mapping: nothing posted
      {m(-7, 5000), {"gerak 0,639"}},
  };
  std::vector<std::string> harap;
  for (const auto& [kejadian, primitif] : kasus) {
    p_->kirim(kejadian);
    harap.insert(harap.end(), primitif.begin(), primitif.end());
  }
  ASSERT_TRUE(plat_->tungguCatatan(harap.size(), 20s))
      << ::testing::PrintToString(plat_->catatanTeks());
  EXPECT_EQ(plat_->catatanTeks(), harap);

  // A press after the double-click time at the same spot starts a new count.
  jam_ = jam_ + 1.0;
  p_->kirim(d(302, 201, 0));
  p_->kirim(u(302, 201, 0));
  harap.insert(harap.end(), {"tekan kiri 302,201 k1", "lepas kiri 302,201 k1"});
  ASSERT_TRUE(plat_->tungguCatatan(harap.size(), 20s));
  EXPECT_EQ(plat_->catatanTeks(), harap);
}

TEST_F(SesiPenuhUji, PindahLayar) {
  ASSERT_TRUE(p_);
  ASSERT_TRUE(kanvasSama(*p_, 0));
  p_->kirim({{"t", "layar"}, {"x", 1}});
  ASSERT_TRUE(kanvasSama(*p_, 1));
  EXPECT_EQ(plat_->indeksTangkap(), 1);
  EXPECT_TRUE(tungguSampai([&] { return p_->cuplikan().pilihLyr == 1; }));
  {
    EXPECT_EQ(p_->cuplikan().status, "layar 800x480");
    EXPECT_EQ(p_->cuplikan().monitor,
              (std::vector<MonitorRemote>{{0, 1024, 640, true}, {1, 800, 480, false}}));
  }
  // Positions now land on the second display; its changes follow.
  plat_->kosongkanCatatan();
  p_->kirim({{"t", "m"}, {"x", 5}, {"y", 6}});
  p_->kirim({{"t", "k"}, {"k", 12}, {"u", false}});  // keeps the moves apart (no merge)
  p_->kirim({{"t", "m"}, {"x", 900}, {"y", 470}});
  ASSERT_TRUE(plat_->tungguCatatan(2, 20s));
  EXPECT_EQ(plat_->catatanTeks(), (std::vector<std::string>{"gerak 1029,6", "gerak 1823,470"}));
  ubahLayar(1, [](GambarUji& g) { g.tulisan(100, 100, 500, 400, 0xFFFFFF, 5); });
  ASSERT_TRUE(kanvasSama(*p_, 1));

  // "All monitors" (-1) falls back to the main display.
  p_->kirim({{"t", "layar"}, {"x", -1}});
  ASSERT_TRUE(kanvasSama(*p_, 0));
  EXPECT_EQ(plat_->indeksTangkap(), 0);
  EXPECT_TRUE(tungguSampai(
      [&] { return p_->cuplikan().pilihLyr == -1 && p_->cuplikan().status == "layar 1024x640"; }));
}

TEST_F(SesiPenuhUji, GantiMutuMengirimSeluruhGambar) {
  ASSERT_TRUE(p_);
  ASSERT_TRUE(kanvasSama(*p_, 0));
  // With the screen still, a new level repaints every pixel: the pictures handed on from now
  // on cover the whole canvas.
  while (p_->ambilGambarBaru()) {
  }
  const CuplikanPenonton c = p_->cuplikan();
  std::vector<bool> dilukis(std::size_t(c.lebar) * c.tinggi, false);
  std::size_t sisa = dilukis.size();
  p_->aturMutu("tetap:3");
  EXPECT_TRUE(tungguSampai([&] {
    while (auto g = p_->ambilGambarBaru()) {
      if (g->lebar != c.lebar || g->tinggi != c.tinggi) return false;
      for (const KotakPiksel& k : g->kotak) {
        for (int y = k.y; y < k.y + k.h; ++y) {
          for (int x = k.x; x < k.x + k.w; ++x) {
            auto&& d = dilukis[std::size_t(y) * c.lebar + x];
            if (!d) --sisa;
            d = true;
          }
        }
      }
    }
    return sisa == 0;
  })) << sisa
      << " pixels never repainted";
  ASSERT_TRUE(kanvasSama(*p_, 0));
  EXPECT_TRUE(tungguSampai([&] { return p_->cuplikan().mutuNama == tingkatMutu[3].nama; }));
  { EXPECT_EQ(p_->cuplikan().mutu, "tetap:3"); }
  // Changes at the lower level still end up exact once refined.
  ubahLayar(0, [](GambarUji& g) {
    g.kotak(301, 203, 701, 503, 0xE8E8FF);
    g.tulisan(309, 211, 693, 495, 0xE8E8FF, 4);
  });
  ASSERT_TRUE(kanvasSama(*p_, 0));
}

TEST_F(SesiPenuhUji, PenontonMenutupTuanKembaliMenunggu) {
  ASSERT_TRUE(p_);
  ASSERT_TRUE(kanvasSama(*p_, 0));
  ASSERT_TRUE(tungguSampai([this] { return !tuan_->cuplikan().remoteNama.empty(); }));
  p_->tutup();
  EXPECT_EQ(akhir_.ambil(20s), "");
  {
    EXPECT_TRUE(p_->cuplikan().ditutup);
    EXPECT_EQ(p_->cuplikan().selesai, "");
  }
  EXPECT_TRUE(tungguSampai([this] { return tuan_->cuplikan().remoteNama.empty(); }));
  EXPECT_TRUE(tuan_->semuaSesi().empty());
  EXPECT_TRUE(tungguSampai([&] { return !plat_->berjalan(); })) << "capture stopped";
  auto c = tuan_->cuplikan();
  EXPECT_EQ(c.status, "siap");
  EXPECT_EQ(c.kode, kode_);

  // The host waits with its code: a second viewer gets the screen.
  auto kedua = sambung();
  ASSERT_TRUE(kedua);
  ASSERT_TRUE(kanvasSama(*kedua, 0));
  EXPECT_FALSE(akhir_.ambil(50ms)) << "the first viewer ended once";

  // The first session ended exactly once, for the viewer's stop.
  const std::string log = isiLog();
  std::smatch cocok;
  ASSERT_TRUE(std::regex_search(log, cocok, std::regex(R"(remote (\d+) dimulai oleh )"))) << log;
  const std::regex selesai("remote " + cocok[1].str() + " selesai: ([^\n]*)\n");
  std::vector<std::string> alasan;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), selesai);
       it != std::sregex_iterator(); ++it) {
    alasan.push_back((*it)[1]);
  }
  EXPECT_EQ(alasan, std::vector<std::string>{"dihentikan yang meremote"}) << log;
}

TEST_F(SesiPenuhUji, TeksPapanKlipMenyeberangDuaArahTanpaGema) {
  ASSERT_TRUE(p_);
  ASSERT_TRUE(kanvasSama(*p_, 0));
  const std::string teks = "halo dari tuan ✓ مرحبا 🙂";
  papan_->atur(teks);
  EXPECT_EQ(papanPenonton_.ambil(20s), teks) << "sent once it changed, not the text from before";
  // A copy of the same text is a new change and goes again.
  papan_->atur(teks);
  EXPECT_EQ(papanPenonton_.ambil(20s), teks);

  // Texts pasted from the viewer land on the host clipboard and are never sent back.
  plat_->kosongkanCatatan();
  for (int i = 0; i < 10; ++i) {
    const std::string t = "tempel " + std::to_string(i);
    p_->kirim({{"t", "tempel"}, {"teks", t}});
    ASSERT_TRUE(tungguSampai([&] { return papan_->baca() == t; })) << t;
  }
  EXPECT_FALSE(papanPenonton_.ambil(300ms)) << "no echo";
  papan_->atur("tempel 9");  // the host user copies the pasted text again
  EXPECT_FALSE(papanPenonton_.ambil(300ms));
  // Each paste pressed the paste keystroke on the host.
  const auto catatan = plat_->catatanTeks();
  EXPECT_EQ(std::count(catatan.begin(), catatan.end(), "turun w86 h9 m100000"), 10)
      << ::testing::PrintToString(catatan);

  // The largest text sent, of the character that grows most in the relay message, still fits.
  const std::string besar(kBatasTeksPapan, '"');
  papan_->atur(besar);
  EXPECT_EQ(papanPenonton_.ambil(20s), besar);
}

// What one side copies cannot harm the other: control characters never reach the other
// clipboard, and a text too large for the relay is announced by its size while the session goes
// on.
TEST_F(SesiPenuhUji, TeksPapanKlipDibersihkanDanYangBesarTidakMemutusSesi) {
  ASSERT_TRUE(p_);
  ASSERT_TRUE(kanvasSama(*p_, 0));
  papan_->atur("echo aman\x1b[201~\r\nrm -rf ~\u202e\n");
  EXPECT_EQ(papanPenonton_.ambil(20s), "echo aman[201~\nrm -rf ~\n");
  // A viewer that sends controls anyway: the host cleans them before pasting.
  p_->kirim({{"t", "tempel"}, {"teks", "ls\x1b[201~\rid\u0085"}});
  EXPECT_TRUE(tungguSampai([&] { return papan_->baca() == "ls[201~\nid"; })) << *papan_->baca();

  // Letters that do not compress, so the relay sees the whole size.
  std::string besar = "\x1b[2J";
  std::uint32_t acak = 12345;
  while (besar.size() < 2'000'000) {
    acak = acak * 1664525u + 1013904223u;
    besar += static_cast<char>('a' + (acak >> 24) % 26);
  }
  papan_->atur(besar);
  EXPECT_TRUE(tungguSampai([&] {
    return p_->cuplikan().peringatan ==
           "Teks yang disalin di komputer itu terlalu besar (1.9 MB), tidak dikirim";
  })) << p_->cuplikan().peringatan;
  EXPECT_FALSE(papanPenonton_.ambil(100ms));
  // The session is still there: a screen change and a later copy both arrive.
  ubahLayar(0, [](GambarUji& g) { g.kotak(100, 100, 300, 200, 0x00FF00); });
  EXPECT_TRUE(kanvasSama(*p_, 0));
  papan_->atur("sesudahnya");
  EXPECT_EQ(papanPenonton_.ambil(20s), "sesudahnya");
  EXPECT_FALSE(akhir_.ambil(10ms));
}

TEST_F(SesiPenuhUji, TuanMengakhiriSesi) {
  ASSERT_TRUE(p_);
  ASSERT_TRUE(kanvasSama(*p_, 0));
  ASSERT_TRUE(tungguSampai([this] { return !tuan_->semuaSesi().empty(); }));
  const std::string alasan = "Diputus oleh pengguna komputer itu";
  tuan_->hentiSemua(alasan);
  EXPECT_EQ(akhir_.ambil(20s), alasan);
  { EXPECT_EQ(p_->cuplikan().selesai, alasan); }
  EXPECT_FALSE(akhir_.ambil(50ms));
  EXPECT_TRUE(tungguSampai([this] { return tuan_->cuplikan().remoteNama.empty(); }));
  EXPECT_EQ(tuan_->cuplikan().kode, kode_);
}

}  // namespace
}  // namespace kavra

// The Wayland backend on a headless compositor through the real portal service: pictures,
// cursor, input per monitor and the life of the portal session.
#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bantu/tunggu_uji.h"
#include "bantu/wayland_uji.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/wayland/platform_wayland.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

void aplikasi() {
  static int argc = 1;
  static char nama[] = "wayland_test";
  static char* argv[] = {nama, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

PengaturanWayland aturUji(const std::filesystem::path& folder) {
  PengaturanWayland a;
  a.portal.batasPanggil = 5s;
  a.portal.batasDialog = 10s;
  a.portal.berkasToken = folder / "portal-token";
  a.aliran.batasFormat = 10s;
  return a;
}

// The colour of one pixel of a B G R A picture as 0xRRGGBB.
std::uint32_t warna(const std::vector<std::uint8_t>& g, int lebar, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * lebar + x) * 4;
  return (std::uint32_t{g[i + 2]} << 16) | (std::uint32_t{g[i + 1]} << 8) | g[i];
}

// Takes pictures until one arrives; the whole picture each time.
bool ambilGambar(PlatformAsli& p, std::vector<std::uint8_t>& g, int lebar, int tinggi,
                 std::chrono::milliseconds batas = 10s) {
  g.assign(static_cast<std::size_t>(lebar) * tinggi * 4, 0);
  std::vector<KotakAsli> ubah;
  return tungguSampai([&] { return p.tangkapAmbilUbah(g, lebar, tinggi, false, ubah) == 1; },
                      batas);
}

// The four quadrant centres of a picture hold the test window's colours of screen `layar`.
void periksaKuadran(const std::vector<std::uint8_t>& g, int lebar, int tinggi, int layar) {
  const int xs[] = {lebar / 4, lebar * 3 / 4, lebar / 4, lebar * 3 / 4};
  const int ys[] = {tinggi / 4, tinggi / 4, tinggi * 3 / 4, tinggi * 3 / 4};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(warna(g, lebar, xs[k], ys[k]), warnaJendelaWayland(layar, k))
        << "screen " << layar << " quadrant " << k;
  }
}

class PlatformWaylandUji : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    aplikasi();
    w_ = new WaylandUji({"1024x768", "800x600"});
    if (w_->siap()) {
      w_->pasangEnv();
      jendela_ = new JendelaWaylandUji(*w_);
    }
  }
  static void TearDownTestSuite() {
    pasangPlatform(nullptr);
    delete jendela_;
    jendela_ = nullptr;
    delete w_;
    w_ = nullptr;
  }
  void SetUp() override {
    if (w_->tidakTerpasang()) GTEST_SKIP() << w_->sebab();
    ASSERT_TRUE(w_->siap()) << w_->sebab();
    ASSERT_TRUE(jendela_->siap()) << "the test window did not show";
    w_->aturJawaban(JawabanPortal::Setuju);
    p_ = std::make_shared<PlatformWayland>(aturUji(w_->folder()));
  }
  void TearDown() override {
    if (p_) p_->tangkapHenti();
    pasangPlatform(nullptr);
    p_.reset();
  }

  // The stream whose monitor sits at desktop x position `x`.
  int layarDi(int x) {
    const auto d = p_->daftarLayar();
    for (std::size_t i = 0; i < d.layar.size(); ++i) {
      if (static_cast<int>(d.layar[i].x) == x) return static_cast<int>(i);
    }
    return -1;
  }

  static WaylandUji* w_;
  static JendelaWaylandUji* jendela_;
  std::shared_ptr<PlatformWayland> p_;
};
WaylandUji* PlatformWaylandUji::w_ = nullptr;
JendelaWaylandUji* PlatformWaylandUji::jendela_ = nullptr;

TEST_F(PlatformWaylandUji, TiapMonitorTibaTepatDalamSatuSesiPortal) {
  EXPECT_TRUE(p_->izinLayar());
  EXPECT_TRUE(p_->izinAkses());
  EXPECT_TRUE(p_->tanyaDesktop()) << "no portal session yet: the desktop asks";
  const int dibuat = w_->jumlahSesiDibuat();

  auto m = p_->tangkapMulai(0);
  ASSERT_EQ(m.kode, 0);
  EXPECT_FALSE(p_->tanyaDesktop());
  const auto d = p_->daftarLayar();
  ASSERT_EQ(d.layar.size(), 2u);
  const auto pilih = w_->terakhir("SelectSources");
  ASSERT_TRUE(pilih);
  EXPECT_EQ((*pilih)["multiple"], true);
  EXPECT_EQ((*pilih)["cursor_mode"], 4) << "the cursor as metadata";

  // Each monitor in turn: the picture is the window on that monitor, exact, in the monitor's
  // size; switching keeps the one portal session.
  const struct {
    int x, lebar, tinggi, layar;
  } monitor[] = {{0, 1024, 768, 0}, {1024, 800, 600, 1}};
  for (const auto& k : monitor) {
    const int i = layarDi(k.x);
    ASSERT_GE(i, 0) << "no monitor at x " << k.x;
    m = p_->tangkapMulai(i);
    ASSERT_EQ(m.kode, 0);
    EXPECT_EQ(m.batas.lebar, k.lebar);
    EXPECT_EQ(m.batas.tinggi, k.tinggi);
    EXPECT_EQ(m.batas.x, k.x);
    std::vector<std::uint8_t> g;
    ASSERT_TRUE(ambilGambar(*p_, g, k.lebar, k.tinggi))
        << "no picture of monitor " << i << " pictures " << p_->jumlahGambar();
    periksaKuadran(g, k.lebar, k.tinggi, k.layar);
    // A take of another size is refused, not written.
    std::vector<KotakAsli> ubah;
    EXPECT_EQ(p_->tangkapAmbilUbah(g, k.lebar - 1, k.tinggi, false, ubah), -1);
  }
  EXPECT_EQ(w_->jumlahSesiDibuat(), dibuat + 1);
}

TEST_F(PlatformWaylandUji, LayarDiamDanKursorSajaTidakMembuatGambar) {
  pasangPlatform(p_);
  int w = 0, h = 0;
  ASSERT_EQ(kv_tangkap_mulai(layarDi(0), w, h), 0);
  std::vector<std::uint8_t> g;
  ASSERT_TRUE(ambilGambar(*p_, g, w, h));
  const auto dasar = p_->jumlahGambar();

  // The pointer moves over a window that does not repaint: the cursor follows, no picture.
  for (int i = 0; i < 4; ++i) kv_mouse(0, 100 + 10 * i, 100, 0);
  kv_mouse(0, 300, 200, 0);
  ASSERT_TRUE(tungguSampai(
      [&] {
        int x = 0, y = 0;
        kv_kursor_posisi(x, y);
        return x == 300 && y == 200;
      },
      10s))
      << "the cursor metadata never showed the pointer at 300,200";
  std::vector<KotakAsli> ubah;
  EXPECT_EQ(p_->tangkapAmbilUbah(g, w, h, true, ubah), 0);
  EXPECT_EQ(p_->jumlahGambar(), dasar) << "a cursor-only buffer became a picture";
  EXPECT_FALSE(p_->tangkapBerakhir());
}

TEST_F(PlatformWaylandUji, MasukanTibaDiJendelaPadaMonitornya) {
  pasangPlatform(p_);
  const int kanan = [&] {
    int w = 0, h = 0;
    // The list is known once the session runs.
    EXPECT_EQ(kv_tangkap_mulai(0, w, h), 0);
    return layarDi(1024);
  }();
  ASSERT_GE(kanan, 0);
  int w = 0, h = 0;
  ASSERT_EQ(kv_tangkap_mulai(kanan, w, h), 0);
  ASSERT_EQ(w, 800);

  // The seat has no pointer until it is used once.
  kv_mouse(0, 5, 5, 0);
  kv_mouse(0, 6, 6, 0);
  ASSERT_TRUE(jendela_->tunggu("masuk", 0, 10s)) << "the pointer never reached the window";

  // A click at a picture position lands at the monitor's position plus it.
  // A loaded compositor may handle events that come at once out of order, so each step waits
  // for the one before to arrive.
  std::size_t dari = jendela_->baris().size();
  kv_mouse(0, 200, 150, 0);
  ASSERT_TRUE(jendela_->tunggu("gerak 1224 150", dari));
  kv_mouse(1, 200, 150, 0);
  auto tekan = jendela_->tunggu("tekan", dari);
  ASSERT_TRUE(tekan);
  EXPECT_EQ(*tekan, "tekan 1224 150 1");
  kv_mouse(2, 200, 150, 0);
  EXPECT_EQ(jendela_->tunggu("lepas", dari).value_or(""), "lepas 1224 150 1");

  // The right button, and a drag ends where it was released.
  dari = jendela_->baris().size();
  kv_mouse(0, 300, 100, 0);
  ASSERT_TRUE(jendela_->tunggu("gerak 1324 100", dari));
  kv_mouse(1, 300, 100, 2);
  EXPECT_EQ(jendela_->tunggu("tekan", dari).value_or(""), "tekan 1324 100 3");
  kv_mouse(2, 300, 100, 2);
  EXPECT_EQ(jendela_->tunggu("lepas", dari).value_or(""), "lepas 1324 100 3");
  dari = jendela_->baris().size();
  kv_mouse(0, 100, 100, 0);
  ASSERT_TRUE(jendela_->tunggu("gerak 1124 100", dari));
  kv_mouse(1, 100, 100, 0);
  ASSERT_TRUE(jendela_->tunggu("tekan 1124 100 1", dari));
  kv_mouse(0, 150, 120, 0);
  ASSERT_TRUE(jendela_->tunggu("gerak 1174 120", dari));
  kv_mouse(0, 180, 140, 0);
  ASSERT_TRUE(jendela_->tunggu("gerak 1204 140", dari));
  kv_mouse(2, 180, 140, 0);
  EXPECT_EQ(jendela_->tunggu("lepas", dari).value_or(""), "lepas 1204 140 1");

  // The wheel: a positive amount turns up.
  dari = jendela_->baris().size();
  kv_roda(120);
  auto roda = jendela_->tunggu("roda", dari);
  ASSERT_TRUE(roda);
  EXPECT_EQ(roda->rfind("roda 1", 0), 0u) << *roda;

  // Keys: the clicked window holds the focus; the first key primes the seat's keyboard.
  ASSERT_TRUE(jendela_->tunggu("fokus", 0, 10s));
  ASSERT_TRUE(tungguSampai(
      [&] {
        const std::size_t n = jendela_->baris().size();
        kv_tombol(16, 0);
        kv_tombol(16, 1);
        return jendela_->tunggu("lepaskunci", n, 300ms).has_value();
      },
      10s));
  const struct {
    std::vector<std::pair<int, int>> tombol;  // wire code, 1 release
    const char* harap;
  } kasus[] = {
      {{{65, 0}, {65, 1}}, "kunci a "},
      {{{16, 0}, {66, 0}, {66, 1}, {16, 1}}, "kunci B "},
  };
  // One key event, then its line in the window (keys too may be handled out of order by a
  // loaded compositor when they come at once).
  auto tombol = [&](int kode, int lepas) {
    const std::size_t n = jendela_->baris().size();
    kv_tombol(kode, lepas);
    return jendela_->tunggu(lepas ? "lepaskunci" : "kunci", n).has_value();
  };
  for (const auto& k : kasus) {
    dari = jendela_->baris().size();
    for (auto [kode, lepas] : k.tombol) EXPECT_TRUE(tombol(kode, lepas)) << kode << "/" << lepas;
    auto tiba = jendela_->tunggu(k.harap, dari);
    EXPECT_TRUE(tiba) << k.harap;
  }
  // Control held by the viewer shows as a modifier on the key.
  dari = jendela_->baris().size();
  for (auto [kode, lepas] : {std::pair{17, 0}, {67, 0}, {67, 1}, {17, 1}}) {
    EXPECT_TRUE(tombol(kode, lepas)) << kode << "/" << lepas;
  }
  bool adaC = tungguSampai(
      [&] {
        const auto semua = jendela_->baris();
        for (std::size_t i = dari; i < semua.size(); ++i) {
          const std::string& b = semua[i];
          if (b.rfind("kunci ", 0) == 0 && b.find(" C ") != std::string::npos) return true;
        }
        return false;
      },
      5s);
  EXPECT_TRUE(adaC) << "no key with Control arrived";

  // What the viewer leaves held is released when the session ends.
  dari = jendela_->baris().size();
  kv_tombol(68, 0);
  ASSERT_TRUE(jendela_->tunggu("kunci d", dari));
  lepasSemuaDitekan();
  EXPECT_TRUE(jendela_->tunggu("lepaskunci d", dari));
  EXPECT_TRUE(keadaanSuntik().kunciTurun.empty());
}

TEST_F(PlatformWaylandUji, PenolakanDiDialogTidakMemulaiApaPun) {
  for (auto j : {JawabanPortal::Tolak, JawabanPortal::Batal}) {
    w_->aturJawaban(j);
    const int dimulai = w_->jumlahSesiDimulai();
    auto m = p_->tangkapMulai(0);
    EXPECT_EQ(m.kode, 2) << "a refusal is the permission's failure";
    EXPECT_EQ(w_->jumlahSesiDimulai(), dimulai);
    EXPECT_TRUE(p_->tanyaDesktop());
    std::vector<std::uint8_t> g(16);
    EXPECT_EQ(p_->tangkapAmbil(g, 2, 2), -1) << "never a picture reported after a refusal";
  }
}

TEST_F(PlatformWaylandUji, TanpaKendaliHanyaMelihat) {
  w_->aturJawaban(JawabanPortal::TanpaKendali);
  pasangPlatform(p_);
  int w = 0, h = 0;
  ASSERT_EQ(kv_tangkap_mulai(0, w, h), 0);
  EXPECT_FALSE(p_->izinAkses());
  EXPECT_EQ(p_->pesanIzin(),
            "Sesi ini hanya melihat: kendali jarak jauh tidak diaktifkan di dialog sistem");
  std::vector<std::uint8_t> g;
  EXPECT_TRUE(ambilGambar(*p_, g, w, h)) << "the screen is still shared";
  p_->tangkapHenti();
  EXPECT_EQ(p_->pesanIzin(), "");
  EXPECT_TRUE(p_->izinAkses()) << "the next session may ask again";
}

TEST_F(PlatformWaylandUji, DesktopMengakhiriSesi) {
  std::atomic<int> bangun{0};
  p_->tangkapPemberitahu([&] { ++bangun; });
  ASSERT_EQ(p_->tangkapMulai(0).kode, 0);
  EXPECT_FALSE(p_->tangkapBerakhir());
  const int sebelum = bangun.load();
  ASSERT_GE(w_->tutupSesi(), 1);
  ASSERT_TRUE(tungguSampai([&] { return p_->tangkapBerakhir().has_value(); }, 10s));
  EXPECT_EQ(*p_->tangkapBerakhir(), "Desktop komputer itu mengakhiri berbagi layar");
  EXPECT_TRUE(tungguSampai([&] { return bangun.load() > sebelum; }, 5s))
      << "the screen service is woken to see the end";
  EXPECT_TRUE(p_->tanyaDesktop());
  p_->tangkapPemberitahu(nullptr);
}

// PipeWire gone: a desktop of its own, since it cannot come back.
TEST(PlatformWaylandMatiUji, PipeWireHilangMengakhiriTangkapan) {
  aplikasi();
  WaylandUji w;
  if (w.tidakTerpasang()) GTEST_SKIP() << w.sebab();
  ASSERT_TRUE(w.siap()) << w.sebab();
  w.pasangEnv();
  PlatformWayland p(aturUji(w.folder()));
  ASSERT_EQ(p.tangkapMulai(0).kode, 0);
  w.hentiPipeWire();
  ASSERT_TRUE(tungguSampai([&] { return p.tangkapBerakhir().has_value(); }, 10s));
  // The compositor ends its session too when PipeWire goes: whichever is seen first is told.
  const std::string sebab = *p.tangkapBerakhir();
  EXPECT_TRUE(sebab.rfind("Aliran layar komputer itu terputus", 0) == 0 ||
              sebab == "Desktop komputer itu mengakhiri berbagi layar")
      << sebab;
  std::vector<std::uint8_t> g(1280 * 720 * 4);
  std::vector<KotakAsli> ubah;
  EXPECT_EQ(p.tangkapAmbilUbah(g, 1280, 720, false, ubah), -1);
  p.tangkapHenti();
}

// Where the portal keeps grants (RemoteDesktop 2), each start hands over the last token and keeps
// the new one; a token the portal does not know is asked again and replaced.
TEST(PlatformWaylandTokenUji, TokenDipakaiSekaliDanDiganti) {
  aplikasi();
  PengaturanWaylandUji a;
  a.versiRemoteDesktop = 2;
  WaylandUji w(a);
  if (w.tidakTerpasang()) GTEST_SKIP() << w.sebab();
  ASSERT_TRUE(w.siap()) << w.sebab();
  w.pasangEnv();
  const auto berkas = w.folder() / "portal-token";
  auto token = [&] {
    std::ifstream f(berkas);
    std::string t;
    std::getline(f, t);
    return t;
  };
  PlatformWayland p(aturUji(w.folder()));

  ASSERT_EQ(p.tangkapMulai(0).kode, 0);
  auto pilih = w.terakhir("SelectDevices");
  ASSERT_TRUE(pilih);
  EXPECT_EQ((*pilih)["persist_mode"], 2);
  EXPECT_FALSE(pilih->contains("restore_token"));
  const std::string pertama = token();
  EXPECT_FALSE(pertama.empty()) << "the grant's token is kept";
  EXPECT_EQ(std::filesystem::status(berkas).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  p.tangkapHenti();

  ASSERT_EQ(p.tangkapMulai(0).kode, 0);
  pilih = w.terakhir("SelectDevices");
  EXPECT_EQ((*pilih).value("restore_token", ""), pertama);
  const std::string kedua = token();
  EXPECT_FALSE(kedua.empty());
  EXPECT_NE(kedua, pertama) << "a token is good for one start";
  p.tangkapHenti();

  {
    std::ofstream f(berkas);
    f << "token-palsu\n";
  }
  ASSERT_EQ(p.tangkapMulai(0).kode, 0) << "a rejected token falls back to asking";
  EXPECT_EQ(w.terakhir("Start")->value("token_ditolak", false), true);
  EXPECT_NE(token(), "token-palsu");
  EXPECT_FALSE(token().empty());
  p.tangkapHenti();
}

}  // namespace
}  // namespace kavra

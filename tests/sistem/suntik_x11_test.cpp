// Injection on a real X server: events posted through the seam reach a client window with the
// right positions, buttons, keysyms and modifier state, and no key is left held.
#include <algorithm>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "bantu/tunggu_uji.h"
#include "dasar/format.h"
#include "klien_uji.h"
#include "platform/masukan.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/papan_uji.h"
#include "platform/x11/platform_x11.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using J = KejadianUji::Jenis;

// The modifier bits of an X event's state field; Alt is expected on Mod1 and Super on Mod4, which
// is how the tests below read them.
constexpr std::uint16_t kShift = XCB_MOD_MASK_SHIFT, kControl = XCB_MOD_MASK_CONTROL,
                        kAlt = XCB_MOD_MASK_1, kSuper = XCB_MOD_MASK_4;
// Event state is masked with this so lock bits and button bits such as XCB_BUTTON_MASK_1 never
// enter a modifier comparison.
constexpr std::uint16_t kSemuaMod = kShift | kControl | kAlt | kSuper;

class SuntikX11Uji : public ::testing::Test {
 protected:
  // Each test starts from reset injection state; setup fails unless a capture of display 0 can
  // start with code 0, and that capture is stopped again at once.
  void SetUp() override {
    klien_ = bukaKlienUji(tampilan_);
    ASSERT_TRUE(klien_);
    auto p = bukaPlatformX11(tampilan_.c_str());
    ASSERT_TRUE(p.has_value()) << p.error().teks;
    pasangPlatform(*p);
    aturUlangSuntik();
    PengaturanSuntik atur;
    atur.jedaTempel = 0us;
    aturPengaturanSuntik(atur);
    int w = 0, h = 0;
    ASSERT_EQ(kv_tangkap_mulai(0, w, h), 0);
    kv_tangkap_henti();
  }
  void TearDown() override {
    // Injection state is reset last, after platform and clipboard are cleared, so no held key or
    // modifier carries into the next test.
    pasangPlatform(nullptr);
    pasangPapan(nullptr);
    aturUlangSuntik();
  }
  // Events up to and including the first one `cocok` accepts; fails when none comes.
  std::vector<KejadianUji> sampai(const std::function<bool(const KejadianUji&)>& cocok) {
    // The lambda records whether the last event it saw matched; tunggu stops at the first match,
    // so kena stays false only when the wait ran out.
    bool kena = false;
    auto k = klien_->tunggu([&](const KejadianUji& e) { return kena = cocok(e); });
    if (!kena) {
      std::string s;
      for (auto& e : k) {
        // Each seen event is printed as kind number, position, button, keysym and state in hex, to
        // show what arrived instead.
        s += susunTeks(" [%d %d,%d b%d ks%x st%x]", static_cast<int>(e.jenis), e.x, e.y, e.tombol,
                       e.keysym, e.keadaan);
      }
      ADD_FAILURE() << "event did not arrive; seen:" << s;
    }
    return k;
  }
  std::vector<KejadianUji> tanpaGerak(std::vector<KejadianUji> v) {
    // Motion events are dropped so the counts of presses and releases do not depend on how many
    // motions the server reports.
    std::erase_if(v, [](const KejadianUji& k) { return k.jenis == J::Gerak; });
    return v;
  }
  std::string tampilan_;
  std::unique_ptr<KlienUji> klien_;
};

TEST_F(SuntikX11Uji, GerakKlikKlikGandaDanSeretTibaDiTempatTujuan) {
  // kv_mouse's first argument picks the action: 0 moves, 1 presses and 2 releases, as the checks
  // in this test show.
  kv_mouse(0, 100, 120, 0);
  auto k = sampai([](auto& e) { return e.jenis == J::Gerak && e.x == 100 && e.y == 120; });
  int x = -1, y = -1;
  kv_kursor_posisi(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 120);

  // Left, right (wire 2) and middle (wire 1) through the event record.
  const struct { int wire, tombolX; } kasus[] = {{0, 1}, {2, 3}, {1, 2}};
  // Wire numbering puts right at 2 and middle at 1, while X numbers them 3 and 2.
  for (auto [wire, tombolX] : kasus) {
    suntikKejadian(susunTeks(R"({"t":"d","x":300,"y":200,"b":%d})", wire));
    suntikKejadian(susunTeks(R"({"t":"u","x":300,"y":200,"b":%d})", wire));
    // The wait ends at the first release, so once motion is removed only the press and that
    // release remain.
    k = tanpaGerak(sampai([](auto& e) { return e.jenis == J::Lepas; }));
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0].jenis, J::Tekan);
    EXPECT_EQ(k[0].tombol, tombolX);
    EXPECT_EQ(k[0].x, 300);
    EXPECT_EQ(k[0].y, 200);
    EXPECT_EQ(k[1].tombol, tombolX);
  }

  // A double click: two press/release pairs at one spot, in order.
  for (int i = 0; i < 2; ++i) {
    kv_mouse(1, 50, 60, 0);
    kv_mouse(2, 50, 60, 0);
  }
  int lepas = 0;
  // The counter makes the second release the stopping event, so the four events must alternate
  // press, release, press, release, all with button 1.
  k = tanpaGerak(sampai([&](auto& e) { return e.jenis == J::Lepas && ++lepas == 2; }));
  ASSERT_EQ(k.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(k[i].jenis, i % 2 ? J::Lepas : J::Tekan);
    EXPECT_EQ(k[i].tombol, 1);
    EXPECT_EQ(k[i].x, 50);
  }

  // A drag: motion with the button held, clamped to the screen's edge.
  kv_mouse(1, 10, 10, 0);
  // 5000 lies past the 1280-wide screen, so the motion is expected at x 1279, the last column.
  kv_mouse(0, 5000, 400, 0);
  kv_mouse(2, 5000, 400, 0);
  k = sampai([](auto& e) { return e.jenis == J::Lepas; });
  const auto seret = std::find_if(
      k.begin(), k.end(), [](auto& e) { return e.jenis == J::Gerak && e.x == 1279 && e.y == 400; });
  ASSERT_NE(seret, k.end());
  // The button-1 mask in the motion's state shows the pointer moved while the button was still
  // held.
  EXPECT_TRUE(seret->keadaan & XCB_BUTTON_MASK_1);
  EXPECT_EQ(k.back().x, 1279);
}

TEST_F(SuntikX11Uji, LangkahRodaAdalahKlikTombolEmpatDanLima) {
  kv_mouse(0, 20, 20, 0);
  suntikKejadian(R"({"t":"w","d":120})");
  kv_roda(-20);
  int n = 0;
  // Four releases are awaited; the eight events must be three clicks of button 4 from the record
  // with d 120, then one click of button 5 from kv_roda(-20).
  auto k = tanpaGerak(sampai([&](auto& e) { return e.jenis == J::Lepas && ++n == 4; }));
  ASSERT_EQ(k.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(k[i].tombol, i < 6 ? 4 : 5) << i;
}

// Wire codes on the left, expected X keysyms on the right; letters come as lowercase keysyms
// because no modifier is held.
TEST_F(SuntikX11Uji, KunciTibaSebagaiKeysymLinuxnya) {
  const struct {
    int wire;
    std::uint32_t keysym;
  } kasus[] = {
      {65, 'a'},     {90, 'z'},     {48, '0'},     {57, '9'},     {112, 0xffbe}, {123, 0xffc9},
      {8, 0xff08},   {9, 0xff09},   {13, 0xff0d},  {27, 0xff1b},  {32, ' '},     {33, 0xff55},
      {34, 0xff56},  {35, 0xff57},  {36, 0xff50},  {37, 0xff51},  {38, 0xff52},  {39, 0xff53},
      {40, 0xff54},  {45, 0xff63},  {46, 0xffff},  {93, 0xff67},  {96, 0xffb0},  {105, 0xffb9},
      {106, 0xffaa}, {107, 0xffab}, {109, 0xffad}, {110, 0xffae}, {111, 0xffaf}, {186, ';'},
      {187, '='},    {188, ','},    {189, '-'},    {190, '.'},    {191, '/'},    {192, '`'},
      {219, '['},    {220, '\\'},   {221, ']'},    {222, '\''},
  };
  for (auto [wire, keysym] : kasus) {
    // kv_tombol returns 1 for a code it can type; a second argument of 1 sends the release.
    EXPECT_EQ(kv_tombol(wire, 0), 1);
    EXPECT_EQ(kv_tombol(wire, 1), 1);
    auto k = sampai([](auto& e) { return e.jenis == J::KunciNaik; });
    ASSERT_EQ(k.size(), 2u) << wire;
    EXPECT_EQ(k[0].jenis, J::KunciTurun);
    EXPECT_EQ(k[0].keysym, keysym) << "wire " << wire;
    EXPECT_EQ(k[0].keadaan & kSemuaMod, 0) << wire;
  }
  // Code 12 is not typed and returns 0, and no key may stay held afterwards.
  EXPECT_EQ(kv_tombol(12, 0), 0);
  EXPECT_TRUE(klien_->kunciDitahan().empty());
}

TEST_F(SuntikX11Uji, KunciPengubahMengaturKeadaanKunciDanKlikBerikutnya) {
  const struct {
    int wire;
    std::uint16_t mask;
  } kasus[] = {{16, kShift}, {17, kControl}, {18, kAlt}, {91, kSuper}, {92, kSuper}};
  // For each modifier: hold it, type c, click, release it; both the c and the final button release
  // must carry exactly that modifier's mask.
  for (auto [wire, mask] : kasus) {
    suntikKejadian(susunTeks(R"({"t":"k","k":%d,"u":false})", wire));
    suntikKejadian(R"({"t":"k","k":67,"u":false})");
    suntikKejadian(R"({"t":"k","k":67,"u":true})");
    kv_mouse(1, 40, 40, 0);
    kv_mouse(2, 40, 40, 0);
    suntikKejadian(susunTeks(R"({"t":"k","k":%d,"u":true})", wire));
    auto k = sampai([](auto& e) { return e.jenis == J::Lepas; });
    const auto c = std::find_if(k.begin(), k.end(), [](auto& e) { return e.keysym == 'c'; });
    ASSERT_NE(c, k.end()) << wire;
    EXPECT_EQ(c->keadaan & kSemuaMod, mask) << wire;
    EXPECT_EQ(k.back().keadaan & kSemuaMod, mask) << wire;
    // Waits for the modifier's own release: the keysym filter of at least 0xffe1 excludes the c
    // release.
    sampai([](auto& e) { return e.jenis == J::KunciNaik && e.keysym >= 0xffe1; });
    EXPECT_TRUE(klien_->kunciDitahan().empty()) << wire;
  }
}

TEST_F(SuntikX11Uji, TempelAdalahControlVDenganPengubahDitahanDipulihkan) {
  pasangPapan(std::make_shared<PapanUji>());  // a paste needs a clipboard to put the text on
  kv_tombol(16, 0);                           // the viewer holds Shift
  // With Shift held by the viewer, the paste must type v under Control alone, then press Shift
  // again.
  suntikKejadian(R"({"t":"tempel","teks":"halo"})");
  auto k = sampai([](auto& e) { return e.jenis == J::KunciNaik && e.keysym == 'v'; });
  const auto v = std::find_if(k.begin(), k.end(), [](auto& e) { return e.keysym == 'v'; });
  ASSERT_NE(v, k.end());
  EXPECT_EQ(v->keadaan & kSemuaMod, kControl);
  sampai([](auto& e) { return e.jenis == J::KunciTurun && e.keysym == 0xffe1; });  // Shift back
  const auto ditahan = klien_->kunciDitahan();
  ASSERT_EQ(ditahan.size(), 1u);
  // After the paste exactly one key is held, and it is Shift's keycode, so the viewer's hold was
  // restored rather than dropped.
  EXPECT_EQ(klien_->keysymDari(ditahan[0]), 0xffe1u);
  kv_tombol(16, 1);
  sampai([](auto& e) { return e.jenis == J::KunciNaik && e.keysym == 0xffe1; });
  EXPECT_TRUE(klien_->kunciDitahan().empty());
}

TEST_F(SuntikX11Uji, CadAdalahControlAltDeleteTanpaSisaTertahan) {
  suntikKejadian(R"({"t":"cad"})");
  // Delete must arrive with Control and Alt both in its state.
  auto k = sampai([](auto& e) { return e.jenis == J::KunciNaik && e.keysym == 0xffff; });
  const auto del = std::find_if(k.begin(), k.end(), [](auto& e) { return e.keysym == 0xffff; });
  ASSERT_NE(del, k.end());
  EXPECT_EQ(del->keadaan & kSemuaMod, kControl | kAlt);
  int naik = 0;
  // Two further key releases are awaited, so both modifiers are let go before the held-key checks.
  klien_->tunggu([&](auto& e) { return e.jenis == J::KunciNaik && ++naik == 2; });
  EXPECT_TRUE(klien_->kunciDitahan().empty());
  // The injector's own modifier mask must also be back to zero, not only the server's view.
  EXPECT_EQ(keadaanSuntik().mask, 0u);
}

// A keysym the keymap lacks is typed on a spare keycode, given back when the backend closes.
TEST_F(SuntikX11Uji, KeysymHilangMendapatKeycodeCadangan) {
  // The keysym is unbound from its keycode, yet wire 123 must still type it, on a different
  // keycode.
  const int f12 = klien_->kodeDari(0xffc9);
  ASSERT_NE(f12, 0);
  klien_->aturKeysym(f12, 0);
  kv_tombol(123, 0);
  kv_tombol(123, 1);
  auto k = sampai([](auto& e) { return e.jenis == J::KunciNaik; });
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0].keysym, 0xffc9u);
  const int cadangan = k[0].tombol;
  EXPECT_NE(cadangan, f12);
  // Dropping the platform closes the backend, which must unbind the spare keycode.
  pasangPlatform(nullptr);
  // The backend's connection closes once the last owner lets go; its spare binding is undone.
  tungguSampai([&] { return klien_->keysymDari(cadangan) == 0; }, 5s, 5ms);
  EXPECT_EQ(klien_->keysymDari(cadangan), 0u);
  // The original binding is restored for any test that runs after this one.
  klien_->aturKeysym(f12, 0xffc9);
}

}  // namespace
}  // namespace kavra

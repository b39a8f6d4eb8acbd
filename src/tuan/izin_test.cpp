// The access prompt: busy rule, answers, cancellation, time-out and the test-mode grant, with
// the UI hook and the main-window raise recorded.
#include "tuan/izin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "bantu/tunggu_uji.h"
#include "dasar/jembatan_ui.h"
#include "dasar/lingkungan.h"
#include "tuan/tampilan_tuan.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

class IzinUji : public ::testing::Test {
 protected:
  void SetUp() override {
    aturModeUji(false);
    ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
    aturKaitUI([this] { kait_++; });
    pasangJembatanUI(rekam_);
  }
  void TearDown() override {
    batalIzin();
    aturKaitUI(nullptr);
    pasangJembatanUI(nullptr);
    aturModeUji(false);
    ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
  }

  // Starts a request in its own task and waits until the prompt shows it.
  std::future<JawabanIzin> tanyaLatar(const std::string& nama, std::uint64_t id,
                                      std::chrono::milliseconds batas = 10s) {
    auto f = std::async(std::launch::async, [=] { return tanyaIzin(nama, id, batas); });
    tungguSampai([&] { return cuplikanTuan().izinNama == nama; }, 2s, 1ms);
    EXPECT_EQ(cuplikanTuan().izinNama, nama);
    return f;
  }

  // Records the main-window raises.
  struct RekamDepan : JembatanUI {
    void utamaDepan(int n) override {
      std::lock_guard k(mu);
      depan.push_back(n);
    }
    std::mutex mu;
    std::vector<int> depan;
  };

  std::vector<int> depan() {
    std::lock_guard k(rekam_->mu);
    return rekam_->depan;
  }

  std::atomic<int> kait_{0};
  std::shared_ptr<RekamDepan> rekam_ = std::make_shared<RekamDepan>();
};

TEST_F(IzinUji, IzinkanDanTolakMengakhiriPermintaanDanMenaikkanJendela) {
  for (bool izinkan : {true, false}) {
    auto mulai = Jam::now();
    auto f = tanyaLatar("meja-budi", 77);
    auto c = cuplikanTuan();
    EXPECT_EQ(c.izinID, 77u);
    EXPECT_GT(c.izinBatas, mulai + 9s);
    EXPECT_LE(c.izinBatas, Jam::now() + 10s);
    jawabIzin(izinkan);
    EXPECT_EQ(f.get(), izinkan ? JawabanIzin::Diizinkan : JawabanIzin::Ditolak);
    c = cuplikanTuan();
    EXPECT_EQ(c.izinNama, "");
    EXPECT_EQ(c.izinID, 77u) << "the last request's ID stays";
  }
  EXPECT_THAT(depan(), ::testing::ElementsAre(1, 0, 1, 0));
  EXPECT_GE(kait_.load(), 6) << "shown, answered and ended, twice";
}

TEST_F(IzinUji, PermintaanKeduaDanSelamaSesiSibuk) {
  auto f = tanyaLatar("pertama", 1);
  auto kedua = tanyaIzin("kedua", 2, 10s);
  EXPECT_EQ(kedua, JawabanIzin::Sibuk);
  EXPECT_EQ(teksJawabanIzin(kedua), kIzinSibuk) << "the text the viewer is told";
  EXPECT_EQ(cuplikanTuan().izinNama, "pertama") << "the first stays pending";
  EXPECT_EQ(cuplikanTuan().izinID, 1u);
  jawabIzin(true);
  EXPECT_EQ(f.get(), JawabanIzin::Diizinkan);

  terapkanRemoteNama(1, "sedang-dilayani");
  EXPECT_EQ(tanyaIzin("ketiga", 3, 10s), JawabanIzin::Sibuk);
  EXPECT_EQ(cuplikanTuan().izinNama, "") << "no prompt while a session is served";
  terapkanRemoteNama(2, "");
}

TEST_F(IzinUji, WaktuHabisMenghapusPermintaanDanJawabanTerlambatTidakMengubahApaPun) {
  auto f = tanyaLatar("lambat", 5, 60ms);
  EXPECT_EQ(f.get(), JawabanIzin::TanpaJawaban);
  EXPECT_EQ(cuplikanTuan().izinNama, "");
  int sebelum = kait_.load();
  jawabIzin(true);
  EXPECT_EQ(kait_.load(), sebelum + 1) << "only the UI is refreshed";
  EXPECT_EQ(cuplikanTuan().izinNama, "");
  // A new request can be put up afterwards.
  auto g = tanyaLatar("lagi", 6);
  jawabIzin(true);
  EXPECT_EQ(g.get(), JawabanIzin::Diizinkan);
}

TEST_F(IzinUji, BatalHanyaMenolakPermintaanYangCocok) {
  auto f = tanyaLatar("batal", 9);
  EXPECT_FALSE(batalIzinUntuk(8));
  EXPECT_EQ(cuplikanTuan().izinNama, "batal");
  EXPECT_TRUE(batalIzinUntuk(9));
  EXPECT_EQ(f.get(), JawabanIzin::Ditolak);
  EXPECT_FALSE(batalIzinUntuk(9)) << "nothing pending any more";

  auto g = tanyaLatar("batal-lagi", 10);
  batalIzin();
  EXPECT_EQ(g.get(), JawabanIzin::Ditolak);
  batalIzin();  // nothing pending: harmless
}

TEST_F(IzinUji, ModeUjiMengizinkanHanyaUntukTepatSatu) {
  struct Kasus {
    bool modeUji;
    const char* nilai;
    bool otomatis;
  };
  for (auto k : {Kasus{true, "1", true}, Kasus{true, "true", false}, Kasus{true, "01", false},
                 Kasus{false, "1", false}}) {
    aturModeUji(k.modeUji);
    ::setenv("REMOTE_KAVRA_UJI_IZIN", k.nilai, 1);
    if (k.otomatis) {
      EXPECT_EQ(tanyaIzin("uji", 4, 10s), JawabanIzin::Diizinkan);
      EXPECT_EQ(cuplikanTuan().izinNama, "") << "nothing is shown";
    } else {
      auto f = tanyaLatar("uji", 4);
      jawabIzin(false);
      EXPECT_EQ(f.get(), JawabanIzin::Ditolak) << k.nilai << " " << k.modeUji;
    }
  }
  EXPECT_THAT(depan(), ::testing::ElementsAre(1, 0, 1, 0, 1, 0));
}

}  // namespace
}  // namespace kavra

// The access prompt: busy rule, answers, cancellation, time-out, the agent's stop and the
// test-mode grant, with the listener's calls recorded.
#include "tuan/izin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "bantu/tunggu_uji.h"
#include "dasar/lingkungan.h"
#include "tuan/agen_tuan.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

// Each test starts and ends with test mode off and the variable unset, so an automatic grant
// cannot carry over into another test. The listener is attached before any request.
class IzinUji : public ::testing::Test {
 protected:
  void SetUp() override {
    aturModeUji(false);
    ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
    agen_.aturPendengar(&rekam_);
  }
  void TearDown() override {
    agen_.aturPendengar(nullptr);
    aturModeUji(false);
    ::unsetenv("REMOTE_KAVRA_UJI_IZIN");
  }

  // Starts a request in its own task and waits until the prompt shows it.
  std::future<JawabanIzin> tanyaLatar(const std::string& nama, std::uint64_t id,
                                      std::chrono::milliseconds batas = 10s) {
    // [=] copies nama, id and batas into the task, which runs while the caller continues.
    auto f = std::async(std::launch::async, [=, this] {
      return agen_.tanyaIzin(nama, id, batas, {}, henti_.get_token());
    });
    // Polls every 1 ms for up to 2 s. If the prompt never appears, the EXPECT below reports it
    // instead of the test stalling.
    tungguSampai([&] { return agen_.cuplikan().izinNama == nama; }, 2s, 1ms);
    EXPECT_EQ(agen_.cuplikan().izinNama, nama);
    return f;
  }

  // Records the listener's calls: changes counted, raises (1) and lowerings (0) in order.
  struct Rekam : PendengarTuan {
    void tuanBerubah() override { kait++; }
    void mintaPerhatian(bool d) override {
      std::lock_guard k(mu);
      depan.push_back(d ? 1 : 0);
    }
    std::atomic<int> kait{0};
    std::mutex mu;
    std::vector<int> depan;
  };

  std::vector<int> depan() {
    std::lock_guard k(rekam_.mu);
    return rekam_.depan;
  }
  CuplikanTuan cuplikan() const { return agen_.cuplikan(); }

  Rekam rekam_;
  // An alias of the listener's live counter.
  std::atomic<int>& kait_ = rekam_.kait;
  std::stop_source henti_;
  // Declared last, so it is destroyed before henti_ and rekam_.
  AgenTuan agen_;
};

TEST_F(IzinUji, IzinkanDanTolakMengakhiriPermintaanDanMenaikkanJendela) {
  for (bool izinkan : {true, false}) {
    auto mulai = Jam::now();
    auto f = tanyaLatar("meja-budi", 77);
    auto c = cuplikan();
    EXPECT_EQ(c.izinID, 77u);
    // With a 10 s limit, izinBatas is the request time plus 10 s. It therefore lies after start+9s
    // and no later than now+10s, and the slack covers the task's start-up.
    EXPECT_GT(c.izinBatas, mulai + 9s);
    EXPECT_LE(c.izinBatas, Jam::now() + 10s);
    agen_.jawabIzin(izinkan);
    EXPECT_EQ(f.get(), izinkan ? JawabanIzin::Diizinkan : JawabanIzin::Ditolak);
    c = cuplikan();
    EXPECT_EQ(c.izinNama, "");
    EXPECT_EQ(c.izinID, 77u) << "the last request's ID stays";
  }
  // In each round attention is raised when the prompt shows and lowered when the request ends.
  EXPECT_THAT(depan(), ::testing::ElementsAre(1, 0, 1, 0));
  // Per round, tanyaIzin notifies after showing the prompt, jawabDengan notifies, and tanyaIzin
  // notifies again after its wait.
  EXPECT_GE(kait_.load(), 6) << "shown, answered and ended, twice";
}

TEST_F(IzinUji, PermintaanKeduaDanSelamaSesiSibuk) {
  auto f = tanyaLatar("pertama", 1);
  // With the first request pending, this call returns Sibuk before it touches the prompt.
  auto kedua = agen_.tanyaIzin("kedua", 2, 10s);
  EXPECT_EQ(kedua, JawabanIzin::Sibuk);
  EXPECT_EQ(teksJawabanIzin(kedua), kIzinSibuk) << "the text the viewer is told";
  EXPECT_EQ(cuplikan().izinNama, "pertama") << "the first stays pending";
  EXPECT_EQ(cuplikan().izinID, 1u);
  agen_.jawabIzin(true);
  EXPECT_EQ(f.get(), JawabanIzin::Diizinkan);

  // A non-empty served name makes tanyaIzin answer Sibuk. The later call with an empty name
  // removes it again.
  agen_.terapkanRemoteNama(1, "sedang-dilayani");
  EXPECT_EQ(agen_.tanyaIzin("ketiga", 3, 10s), JawabanIzin::Sibuk);
  EXPECT_EQ(cuplikan().izinNama, "") << "no prompt while a session is served";
  agen_.terapkanRemoteNama(2, "");
}

TEST_F(IzinUji, WaktuHabisMenghapusPermintaanDanJawabanTerlambatTidakMengubahApaPun) {
  // The wait times out and tanyaIzin finds its own queue still in the slot, so it clears the
  // prompt itself.
  auto f = tanyaLatar("lambat", 5, 60ms);
  EXPECT_EQ(f.get(), JawabanIzin::TanpaJawaban);
  EXPECT_EQ(cuplikan().izinNama, "");
  int sebelum = kait_.load();
  // There is no slot, so nothing is put and only one refresh happens.
  agen_.jawabIzin(true);
  EXPECT_EQ(kait_.load(), sebelum + 1) << "only the UI is refreshed";
  EXPECT_EQ(cuplikan().izinNama, "");
  // A new request can be put up afterwards.
  auto g = tanyaLatar("lagi", 6);
  agen_.jawabIzin(true);
  EXPECT_EQ(g.get(), JawabanIzin::Diizinkan);
}

TEST_F(IzinUji, BatalHanyaMenolakPermintaanYangCocok) {
  auto f = tanyaLatar("batal", 9);
  // batalIzinUntuk compares the ID, so ID 8 leaves request 9 pending.
  EXPECT_FALSE(agen_.batalIzinUntuk(8));
  EXPECT_EQ(cuplikan().izinNama, "batal");
  EXPECT_TRUE(agen_.batalIzinUntuk(9));
  EXPECT_EQ(f.get(), JawabanIzin::Ditolak);
  EXPECT_FALSE(agen_.batalIzinUntuk(9)) << "nothing pending any more";

  auto g = tanyaLatar("batal-lagi", 10);
  agen_.batalIzin();
  EXPECT_EQ(g.get(), JawabanIzin::Ditolak);
  // No slot is pending, so jawabDengan only refreshes.
  agen_.batalIzin();  // nothing pending: harmless
}

// Only test mode on with the value exactly "1" skips the prompt.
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
      EXPECT_EQ(agen_.tanyaIzin("uji", 4, 10s), JawabanIzin::Diizinkan);
      EXPECT_EQ(cuplikan().izinNama, "") << "nothing is shown";
    } else {
      auto f = tanyaLatar("uji", 4);
      agen_.jawabIzin(false);
      EXPECT_EQ(f.get(), JawabanIzin::Ditolak) << k.nilai << " " << k.modeUji;
    }
  }
  // The automatic case never raises attention, so the three prompted cases give three pairs.
  EXPECT_THAT(depan(), ::testing::ElementsAre(1, 0, 1, 0, 1, 0));
}

TEST_F(IzinUji, BerhentiMenolakPermintaanYangMenungguDanYangDatangSesudahnya) {
  auto f = tanyaLatar("menunggu", 11);
  // The stop callback registered in tanyaIzin calls batalIzinUntuk(11), which puts false into the
  // waiting queue.
  henti_.request_stop();
  EXPECT_EQ(f.get(), JawabanIzin::Ditolak);
  EXPECT_EQ(cuplikan().izinNama, "");
  // A request put up after the stop is cancelled at once rather than waiting for its time.
  EXPECT_EQ(agen_.tanyaIzin("terlambat", 12, 10s, {}, henti_.get_token()), JawabanIzin::Ditolak);
  EXPECT_EQ(cuplikan().izinNama, "");
}

}  // namespace
}  // namespace kavra

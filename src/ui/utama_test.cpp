// The main window's logic against the recording window side: the pushed model, the connect
// flow's messages and busy rule, the copy, quit, the test hook, the agent's changes pushed and
// a stop that cuts a connect short.
#include "ui/utama.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <future>

#include "bantu/pelayan_uji.h"
#include "bantu/rekam_ui.h"
#include "dasar/lingkungan.h"
#include "platform/platform.h"
#include "platform/uji/platform_uji.h"
#include "tuan/agen_tuan.h"
#include "ui/pengaturan_ui.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

// Installs a recording UI bridge, points the relay at a closed local port and sets short delays
// with a counting quit function, then builds the controller. TearDown undoes these steps in
// reverse order.
class UtamaUji : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder must be installed before the controller exists, so every push is captured.
    pasangJembatanUI(ui_);
    ::unsetenv("REMOTE_KAVRA_UJI_HUBUNG");
    // Nothing listens here, so a connect attempt fails at once.
    ::setenv("REMOTE_KAVRA_RELAY", "tcp://127.0.0.1:1", 1);
    PengaturanUI a;
    a.tundaUjiHubung = 10ms;
    a.tundaKeluar = 20ms;
    a.keluar = [this] { keluar_++; };
    aturPengaturanUI(a);
    // The open-window callback only counts calls, so tests can check that no session window was
    // opened.
    utama_ =
        std::make_unique<PengendaliUtama>(agen_, [this](std::shared_ptr<Penonton>) { dibuka_++; });
  }
  void TearDown() override {
    // The controller goes first, so its tasks are stopped and joined before the settings, bridge
    // and platform they use are removed.
    utama_.reset();
    aturPengaturanUI({});
    pasangJembatanUI(nullptr);
    pasangPlatform(nullptr);
    ::unsetenv("REMOTE_KAVRA_UJI_HUBUNG");
    ::unsetenv("REMOTE_KAVRA_RELAY");
  }

  void aturKode(const std::string& kode) {
    agen_.ubahTampilan([&](CuplikanTuan& t) { t.kode = kode; });
  }
  // Returns the most recently pushed main model, read through the recorder's accessor.
  ModelUtama terakhir() {
    return ui_->baca([](uji::RekamUI& r) { return r.utama.back(); });
  }

  std::shared_ptr<uji::RekamUI> ui_ = std::make_shared<uji::RekamUI>();
  std::atomic<int> keluar_{0};
  std::atomic<int> dibuka_{0};
  AgenTuan agen_;  // never started: its display state is set by hand
  // Declared after `agen_`, so it is destroyed before the agent, as the controller requires.
  std::unique_ptr<PengendaliUtama> utama_;
};

// Checks that every snapshot field is passed through and traces the countdown rounding: 59.6 s
// gives 60, 45 s gives 45, 0.4 s gives 0 and −5 s gives 0. The platform double reports screen
// permission granted and access permission not granted.
TEST_F(UtamaUji, KirimanMembawaDuaBelasNilaiDanMembulatkanHitungMundur) {
  auto plat = std::make_shared<PlatformUji>();
  plat->aturIzin(true, false);
  pasangPlatform(plat);
  agen_.ubahTampilan([](CuplikanTuan& t) {
    t.status = "siap";
    t.pesan = "Tersambung ke server Kavra";
    t.kode = "123456";
    t.izinNama = "meja-budi";
    t.remoteNama = "laptop-ani";
  });
  utama_->aturPesanKanan("Menghubungkan ke 654 321…", true, true);
  struct Kasus {
    std::chrono::milliseconds sisa;
    int detik;
  } kasus[] = {{59600ms, 60}, {45000ms, 45}, {400ms, 0}, {-5000ms, 0}};
  for (const auto& k : kasus) {
    // The agent's change alone pushes the model.
    agen_.ubahTampilan([&](CuplikanTuan& t) { t.izinBatas = Jam::now() + k.sisa; });
    // Streaming the milliseconds into the failure message names the failing case.
    EXPECT_EQ(terakhir().izinSisa, k.detik) << k.sisa.count();
  }
  ModelUtama m = terakhir();
  EXPECT_EQ(m.status, "siap");
  EXPECT_EQ(m.pesan, "Tersambung ke server Kavra");
  EXPECT_EQ(m.kode, "123456");
  EXPECT_EQ(m.izinNama, "meja-budi");
  EXPECT_EQ(m.remoteNama, "laptop-ani");
  EXPECT_EQ(m.izinLayar, 1);
  EXPECT_EQ(m.izinAkses, 0);
  EXPECT_EQ(m.pesanKanan, "Menghubungkan ke 654 321…");
  EXPECT_EQ(m.pesanKananOK, 1);
  EXPECT_EQ(m.sibuk, 1);
  // This is the third word of the version string with a "v" in front.
  EXPECT_EQ(m.versi, "v1.1");
  // An unset deadline counts as long past.
  agen_.ubahTampilan([](CuplikanTuan& t) { t = CuplikanTuan{}; });
  EXPECT_EQ(terakhir().izinSisa, 0);
  EXPECT_EQ(terakhir().status, "menyambung");
}

// The own code is 123456, so "123 456" reaches the self-code check after normalising. Every red
// message leaves `sibuk` at 0.
TEST_F(UtamaUji, KodeKetikanYangTakBisaTersambungMenampilkanPesannyaMerah) {
  aturKode("123456");
  struct Kasus {
    const char* ketik;
    const char* pesan;
  } kasus[] = {
      {"12345", "ID partner harus 6 angka."},
      {"1234567", "ID partner harus 6 angka."},
      {"abcdef", "ID partner harus 6 angka."},
      {"", "ID partner harus 6 angka."},
      {"123 456", "Itu ID komputer ini sendiri. Ketik ID komputer partner."},
  };
  for (const auto& k : kasus) {
    utama_->hubungkan(k.ketik);
    ModelUtama m = terakhir();
    EXPECT_EQ(m.pesanKanan, k.pesan) << k.ketik;
    EXPECT_EQ(m.pesanKananOK, 0) << k.ketik;
    EXPECT_EQ(m.sibuk, 0) << k.ketik;
  }
  // Editing the field clears a red message.
  utama_->hapusPesanKanan();
  EXPECT_EQ(terakhir().pesanKanan, "");
}

// The first press shows the code split into groups and marks the attempt busy. The second press is
// dropped. Ending the relay makes the attempt fail with the network message.
TEST_F(UtamaUji, SambungMenampilkanKelompokLaluKegagalanDanMengabaikanTekananKedua) {
  // A relay that accepts and never answers keeps the attempt under way until it goes.
  auto diam = std::make_unique<PelayanUji>(nullptr, [](std::shared_ptr<SisiUji> s) { s->diam(); });
  ::setenv("REMOTE_KAVRA_RELAY", ("tcp://" + diam->alamat()).c_str(), 1);
  utama_->hubungkan("12-34 56");
  utama_->hubungkan("654321");  // busy: ignored without a message
  // The first push recorded is the connecting message, because the ignored second press pushes
  // nothing.
  ModelUtama m = ui_->baca([](uji::RekamUI& r) { return r.utama.at(0); });
  EXPECT_EQ(m.pesanKanan, "Menghubungkan ke 123 456…");
  EXPECT_EQ(m.sibuk, 1);
  // Closing the silent relay ends the pending greeting, so the connect task finishes with an
  // error.
  diam.reset();
  utama_->tungguTugas();
  m = terakhir();
  EXPECT_EQ(m.sibuk, 0);
  EXPECT_EQ(m.pesanKananOK, 0);
  EXPECT_TRUE(
      m.pesanKanan.starts_with("Tidak bisa tersambung ke server Kavra. Periksa internet. ("))
      << m.pesanKanan;
  int menghubungkan = ui_->baca([](uji::RekamUI& r) {
    int n = 0;
    for (const auto& u : r.utama) n += u.pesanKanan.starts_with("Menghubungkan") ? 1 : 0;
    return n;
  });
  // Counts the pushes carrying the connecting text across the whole record, which proves only one
  // attempt started.
  EXPECT_EQ(menghubungkan, 1) << "one attempt only";
}

// A busy message survives both a field edit and a second `hubungkan`. After a non-busy message, an
// edit clears it.
TEST_F(UtamaUji, MengetikSelamaPercobaanMenyimpanPesanMenyambung) {
  utama_->aturPesanKanan("Menghubungkan ke 123 456…", true, true);
  utama_->hapusPesanKanan();
  EXPECT_EQ(terakhir().pesanKanan, "Menghubungkan ke 123 456…");
  utama_->hubungkan("654321");
  EXPECT_EQ(terakhir().pesanKanan, "Menghubungkan ke 123 456…");
  utama_->aturPesanKanan("Tersambung. Menunggu izin dari meja…", true, false);
  utama_->hapusPesanKanan();
  EXPECT_EQ(terakhir().pesanKanan, "");
}

// The hook's code goes through the same normalising and grouping as typed input. `tunggu` waits
// until the condition holds.
TEST_F(UtamaUji, KaitUjiMenyambungDenganKodeSepertiDiketik) {
  ::setenv("REMOTE_KAVRA_UJI_HUBUNG", "123 456", 1);
  utama_->siap();
  ::unsetenv("REMOTE_KAVRA_UJI_HUBUNG");  // read once, when siap() runs
  EXPECT_TRUE(ui_->tunggu([](uji::RekamUI& r) {
    for (const auto& u : r.utama)
      if (u.pesanKanan == "Menghubungkan ke 123 456…") return true;
    return false;
  }));
  utama_->tungguTugas();
  // Once every task has ended, the failed attempt has cleared busy.
  EXPECT_EQ(terakhir().sibuk, 0);
}

// `salinID` copies the code exactly as it is, even when empty. `keluar` calls the quit function
// once after `tundaKeluar`.
TEST_F(UtamaUji, SalinMenaruhKodePolosDiPapanKlipDanKeluarMengakhiriProses) {
  aturKode("123456");
  utama_->salinID();
  aturKode("");
  utama_->salinID();
  EXPECT_EQ(ui_->baca([](uji::RekamUI& r) { return r.salin; }),
            (std::vector<std::string>{"123456", ""}));
  utama_->keluar();
  utama_->tungguTugas();
  EXPECT_EQ(keluar_.load(), 1);
}

// `tanyaIzin` blocks on another thread until it is answered. The request pushes `izinNama` and
// raises the window (1), and the answer lowers it (0).
TEST_F(UtamaUji, PermintaanAgenMenaikkanJendelaDanBerakhirMenurunkannya) {
  // The agent's request for attention reaches the window through the controller.
  auto f = std::async(std::launch::async, [&] { return agen_.tanyaIzin("meja-budi", 7, 10s); });
  ASSERT_TRUE(ui_->tunggu(
      [](uji::RekamUI& r) { return !r.utama.empty() && r.utama.back().izinNama == "meja-budi"; }));
  utama_->jawabIzin(true);
  EXPECT_EQ(f.get(), JawabanIzin::Diizinkan);
  utama_->tungguTugas();
  EXPECT_EQ(ui_->baca([](uji::RekamUI& r) { return r.depan; }), (std::vector<int>{1, 0}));
  // After the answer the permission name is cleared in the pushed model.
  EXPECT_EQ(terakhir().izinNama, "");
}

// Destroying the controller during a hanging connect must return quickly, because the stop cuts
// the greeting short. No session window opens.
TEST_F(UtamaUji, PengendaliBerakhirMemotongSambunganYangMenggantung) {
  // A relay that accepts and never answers: the greeting would wait the link's 20 s limit.
  PelayanUji diam(nullptr, [](std::shared_ptr<SisiUji> s) { s->diam(); });
  ::setenv("REMOTE_KAVRA_RELAY", ("tcp://" + diam.alamat()).c_str(), 1);
  utama_->hubungkan("123456");
  EXPECT_EQ(terakhir().sibuk, 1);
  const auto awal = Jam::now();
  utama_.reset();
  EXPECT_LT(Jam::now() - awal, 5s) << "the connect task is stopped and joined at once";
  EXPECT_EQ(dibuka_.load(), 0);
}

}  // namespace
}  // namespace kavra

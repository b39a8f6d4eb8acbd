// The main window's logic against the recording window side: the pushed model, the connect
// flow's messages and busy rule, the copy, quit and the test hook.
#include "ui/utama.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>

#include "bantu/pelayan_uji.h"
#include "bantu/rekam_ui.h"
#include "dasar/lingkungan.h"
#include "platform/platform.h"
#include "platform/uji/platform_uji.h"
#include "tuan/tampilan_tuan.h"
#include "ui/pengaturan_ui.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

class UtamaUji : public ::testing::Test {
 protected:
  void SetUp() override {
    pasangJembatanUI(ui_);
    ::unsetenv("REMOTE_KAVRA_UJI_HUBUNG");
    // Nothing listens here, so a connect attempt fails at once.
    ::setenv("REMOTE_KAVRA_RELAY", "tcp://127.0.0.1:1", 1);
    PengaturanUI a;
    a.tundaUjiHubung = 10ms;
    a.tundaKeluar = 20ms;
    a.keluar = [this] { keluar_++; };
    aturPengaturanUI(a);
    aturKode("");
    aturPesanKanan("", true, false);
    ui_->baca([](uji::RekamUI& r) {
      r.utama.clear();
      return 0;
    });
  }
  void TearDown() override {
    tungguTugasUtama();
    aturPengaturanUI({});
    pasangJembatanUI(nullptr);
    pasangPlatform(nullptr);
    aturKode("");
    ::unsetenv("REMOTE_KAVRA_UJI_HUBUNG");
    ::unsetenv("REMOTE_KAVRA_RELAY");
  }

  static void aturKode(const std::string& kode) {
    std::lock_guard k(tampilanTuan().mu);
    tampilanTuan().isi.kode = kode;
  }
  ModelUtama terakhir() {
    return ui_->baca([](uji::RekamUI& r) { return r.utama.back(); });
  }

  std::shared_ptr<uji::RekamUI> ui_ = std::make_shared<uji::RekamUI>();
  std::atomic<int> keluar_{0};
};

TEST_F(UtamaUji, KirimanMembawaDuaBelasNilaiDanMembulatkanHitungMundur) {
  auto plat = std::make_shared<PlatformUji>();
  plat->aturIzin(true, false);
  pasangPlatform(plat);
  {
    std::lock_guard k(tampilanTuan().mu);
    auto& t = tampilanTuan().isi;
    t.status = "siap";
    t.pesan = "Tersambung ke server Kavra";
    t.kode = "123456";
    t.izinNama = "meja-budi";
    t.remoteNama = "laptop-ani";
  }
  aturPesanKanan("Menghubungkan ke 654 321…", true, true);
  struct Kasus {
    std::chrono::milliseconds sisa;
    int detik;
  } kasus[] = {{59600ms, 60}, {45000ms, 45}, {400ms, 0}, {-5000ms, 0}};
  for (const auto& k : kasus) {
    {
      std::lock_guard g(tampilanTuan().mu);
      tampilanTuan().isi.izinBatas = Jam::now() + k.sisa;
    }
    kirimUtama();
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
  EXPECT_EQ(m.versi, "v1.1");
  {
    std::lock_guard k(tampilanTuan().mu);
    tampilanTuan().isi = CuplikanTuan{};
  }
  // An unset deadline counts as long past.
  kirimUtama();
  EXPECT_EQ(terakhir().izinSisa, 0);
  EXPECT_EQ(terakhir().status, "menyambung");
}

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
    goHubungkan(k.ketik);
    ModelUtama m = terakhir();
    EXPECT_EQ(m.pesanKanan, k.pesan) << k.ketik;
    EXPECT_EQ(m.pesanKananOK, 0) << k.ketik;
    EXPECT_EQ(m.sibuk, 0) << k.ketik;
  }
  // Editing the field clears a red message.
  goPesanKananHapus();
  EXPECT_EQ(terakhir().pesanKanan, "");
}

TEST_F(UtamaUji, SambungMenampilkanKelompokLaluKegagalanDanMengabaikanTekananKedua) {
  // A relay that accepts and never answers keeps the attempt under way until it goes.
  auto diam = std::make_unique<PelayanUji>(nullptr, [](std::shared_ptr<SisiUji> s) { s->diam(); });
  ::setenv("REMOTE_KAVRA_RELAY", ("tcp://" + diam->alamat()).c_str(), 1);
  goHubungkan("12-34 56");
  goHubungkan("654321");  // busy: ignored without a message
  ModelUtama m = ui_->baca([](uji::RekamUI& r) { return r.utama.at(0); });
  EXPECT_EQ(m.pesanKanan, "Menghubungkan ke 123 456…");
  EXPECT_EQ(m.sibuk, 1);
  diam.reset();
  tungguTugasUtama();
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
  EXPECT_EQ(menghubungkan, 1) << "one attempt only";
}

TEST_F(UtamaUji, MengetikSelamaPercobaanMenyimpanPesanMenyambung) {
  aturPesanKanan("Menghubungkan ke 123 456…", true, true);
  goPesanKananHapus();
  EXPECT_EQ(terakhir().pesanKanan, "Menghubungkan ke 123 456…");
  goHubungkan("654321");
  EXPECT_EQ(terakhir().pesanKanan, "Menghubungkan ke 123 456…");
  aturPesanKanan("Tersambung. Menunggu izin dari meja…", true, false);
  goPesanKananHapus();
  EXPECT_EQ(terakhir().pesanKanan, "");
}

TEST_F(UtamaUji, KaitUjiMenyambungDenganKodeSepertiDiketik) {
  ::setenv("REMOTE_KAVRA_UJI_HUBUNG", "123 456", 1);
  goSiap();
  ::unsetenv("REMOTE_KAVRA_UJI_HUBUNG");  // read once, when goSiap runs
  EXPECT_TRUE(ui_->tunggu([](uji::RekamUI& r) {
    for (const auto& u : r.utama)
      if (u.pesanKanan == "Menghubungkan ke 123 456…") return true;
    return false;
  }));
  tungguTugasUtama();
  EXPECT_EQ(terakhir().sibuk, 0);
}

TEST_F(UtamaUji, SalinMenaruhKodePolosDiPapanKlipDanKeluarMengakhiriProses) {
  aturKode("123456");
  goSalinID();
  aturKode("");
  goSalinID();
  EXPECT_EQ(ui_->baca([](uji::RekamUI& r) { return r.salin; }),
            (std::vector<std::string>{"123456", ""}));
  goKeluar();
  tungguTugasUtama();
  EXPECT_EQ(keluar_.load(), 1);
}

}  // namespace
}  // namespace kavra

// The registration loop against a scripted relay on loopback: refusal texts and their waits, an
// unreachable relay, the code from "siap", ping and unknown kinds, and "kode_lama" after a drop.
#include "tuan/agen_tuan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "bantu/tunggu_uji.h"
#include "jaringan/pendengar_tcp.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

// One accepted greeting of the scripted relay.
struct Salam {
  std::shared_ptr<KoneksiTcp> conn;
  std::unique_ptr<Pembaca> baca;
  std::unique_ptr<Penulis> tulis;
  nlohmann::json info;
  Waktu kapan;
};

class PutaranTuanUji : public ::testing::Test {
 protected:
  // Each test gets its own loopback listener, and REMOTE_KAVRA_RELAY points the agent at it.
  void SetUp() override {
    auto d = PendengarTcp::dengar("127.0.0.1", 0);
    ASSERT_TRUE(d);
    dengar_ = std::move(*d);
    ::setenv("REMOTE_KAVRA_RELAY", ("tcp://127.0.0.1:" + std::to_string(dengar_->port())).c_str(),
             1);
    // Failure and drop waits are short, so the next greeting comes quickly; the 300 ms refusal
    // wait ends within a 5 s accept, while the 10 s "dimatikan" wait outlasts a 1 s accept.
    atur_.tungguGagal = atur_.tungguPutus = 20ms;
    atur_.tungguTolak = 300ms;
    atur_.tungguDimatikan = 10s;
  }
  // The agent is stopped here, before the fixture's listener is destroyed.
  void TearDown() override { agen_.reset(); }

  // Polls the snapshot every 1 ms for up to 5 s; false when the state word never shows.
  bool tungguStatus(const std::string& status) {
    return tungguSampai([&] { return agen_->cuplikan().status == status; }, 5s, 1ms);
  }

  void mulai() {
    agen_ = std::make_unique<AgenTuan>(atur_);
    agen_->mulai();
  }

  // Accepts the next greeting, within `batas`.
  std::optional<Salam> terima(std::chrono::milliseconds batas = 5s) {
    // Gives nullopt when no connection arrives before `batas`, which is how a test proves that no
    // attempt came.
    auto c = dengar_->terima(Jam::now() + batas);
    if (!c) return std::nullopt;
    Salam s{*c, std::make_unique<Pembaca>(*c), std::make_unique<Penulis>(*c), {}, Jam::now()};
    auto p = s.baca->Baca();
    EXPECT_TRUE(p);
    if (!p) return std::nullopt;
    EXPECT_EQ(p->Jenis, "halo_tamu");
    // The greeting's text is the computer info JSON, parsed so that tests can read "kode_lama".
    EXPECT_EQ(p->Fitur, (std::vector<std::string>{"remote", "kavr"}));
    s.info = nlohmann::json::parse(p->Teks);
    return s;
  }

  // Sends a message with only its kind and text set; a failed write ends just this helper.
  static void jawab(Salam& s, const std::string& jenis, const std::string& teks) {
    Pesan p;
    p.Jenis = jenis;
    p.Teks = teks;
    ASSERT_TRUE(s.tulis->Tulis(p));
  }

  PengaturanTuan atur_;
  std::unique_ptr<PendengarTcp> dengar_;
  std::unique_ptr<AgenTuan> agen_;
};

TEST_F(PutaranTuanUji, PenolakanMenampilkanTeksTerpotongDanMenungguLebihLamaSaatDimatikan) {
  std::string panjang(95, 'x');
  struct Kasus {
    std::string alasan, pesan;
    bool lama;
  } kasus[] = {
      {"ditolak", "ditolak. Mencoba lagi otomatis…", false},
      {"", ". Mencoba lagi otomatis…", false},
      // "dimatikan" beyond the cut still selects the long wait.
      {panjang + " dimatikan", std::string(90, 'x') + "…. Mencoba lagi otomatis…", true},
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.alasan);
    // A fresh agent for each case, so its first greeting offers an empty "kode_lama".
    mulai();
    auto s = terima();
    ASSERT_TRUE(s);
    // The "?" default would show if the key were missing, so "" proves that the key is sent empty.
    EXPECT_EQ(s->info.value("kode_lama", "?"), "");
    jawab(*s, "tolak", k.alasan);
    ASSERT_TRUE(tungguStatus("gagal"));
    EXPECT_EQ(agen_->cuplikan().pesan, k.pesan);
    auto ulang = terima(k.lama ? 1s : 5s);
    EXPECT_EQ(ulang.has_value(), !k.lama) << "the next attempt comes only after the long wait";
    if (ulang) {
      EXPECT_EQ(ulang->info.value("kode_lama", "?"), "") << "still empty after a failure";
    }
    agen_.reset();  // a stop cuts the wait, or a greeting in progress, short
  }
}

TEST_F(PutaranTuanUji, RelayTakTerjangkauMencobaLagiDenganTeksnya) {
  ::setenv("REMOTE_KAVRA_RELAY", "tcp://127.0.0.1:1", 1);
  // Each attempt first sets "menyambung", so this longer wait keeps "gagal" visible long enough
  // for the poll.
  atur_.tungguGagal = 300ms;
  mulai();
  ASSERT_TRUE(tungguStatus("gagal"));
  EXPECT_EQ(agen_->cuplikan().pesan,
            "Belum tersambung ke server Kavra. Periksa internet. Mencoba lagi…");
}

TEST_F(PutaranTuanUji, TautanTerdaftarMenjawabPingMengabaikanYangTakDikenalDanMenawarkanKodeLama) {
  mulai();
  auto s = terima();
  ASSERT_TRUE(s);
  // A numeric code, which the display must show as "123456".
  jawab(*s, "siap", R"({"kode":123456})");
  for (int i = 0; i < 2; ++i) {
    // "remote_selesai" is not a kind the loop routes, so it is dropped; the pong to the following
    // ping shows that the loop went on.
    jawab(*s, "remote_selesai", "tidak dikenal tuan");
    jawab(*s, "ping", "");
    auto p = s->baca->Baca();
    ASSERT_TRUE(p) << p.error().teks;
    EXPECT_EQ(p->Jenis, "pong");
    EXPECT_EQ(p->Teks, "");
  }
  auto c = agen_->cuplikan();
  EXPECT_EQ(c.status, "siap");
  EXPECT_EQ(c.pesan, "Tersambung ke server Kavra");
  EXPECT_EQ(c.kode, "123456");

  // Closing the relay side makes the loop's read fail, so it clears the code and greets again,
  // offering the last one.
  s->conn->tutup();
  auto ulang = terima();
  ASSERT_TRUE(ulang);
  EXPECT_EQ(ulang->info.value("kode_lama", ""), "123456");
  c = agen_->cuplikan();
  // By the time the new greeting is accepted, the code has been cleared and the attempt has set
  // "menyambung".
  EXPECT_EQ(c.kode, "") << "cleared while not registered";
  EXPECT_EQ(c.status, "menyambung");
}

TEST_F(PutaranTuanUji, BerhentiMemotongSalamYangTakDijawab) {
  // The relay takes the greeting and never answers: the read would wait the link's 20 s limit.
  mulai();
  auto s = terima();
  ASSERT_TRUE(s);
  const auto awal = Jam::now();
  agen_.reset();
  EXPECT_LT(Jam::now() - awal, 5s) << "the stop closes the link being greeted";
  // Reading from the relay side fails once the agent has closed its end.
  auto sisa = s->baca->Baca();
  EXPECT_FALSE(sisa) << "the agent's side of the link is closed";
}

}  // namespace
}  // namespace kavra

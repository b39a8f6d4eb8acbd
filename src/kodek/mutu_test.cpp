#include "kodek/mutu.h"

#include <gtest/gtest.h>

#include "kodek/pengatur_otomatis.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

// The label the viewer shows for an option names the level the host then encodes at.
TEST(NamaOpsi, LabelMenamaiTingkatYangDipilihOpsinya) {
  int tetap = 0;
  for (const auto& n : namaOpsi) {
    SCOPED_TRACE(n.opsi);
    EXPECT_EQ(labelOpsi(n.opsi), n.label);
    OpsiMutu o;
    o.baca(n.opsi);
    if (o.otomatis()) continue;
    ++tetap;
    EXPECT_EQ(barisMutu(o.tingkatBerlaku(-1)).nama, n.label);
  }
  EXPECT_EQ(tetap, kJumlahTingkat) << "every level has an option";
  // Texts the parser accepts loosely still have no label of their own.
  for (const char* t : {"tetap:5", " otomatis", "", "cepat", "Tajam"}) {
    EXPECT_EQ(labelOpsi(t), "") << t;
  }
  EXPECT_EQ(barisMutu(9).nama, barisMutu(1).nama);
  EXPECT_EQ(barisMutu(-1).nama, barisMutu(1).nama);
}

TEST(BacaOpsi, MembacaSetiapBentuk) {
  struct Kasus {
    const char* teks;
    bool otomatis;
    int tetap;  // expected fixed level when not automatic
  };
  const Kasus kasus[] = {
      {"  otomatis \t", true, 0}, {"", true, 0},
      {"tetap:3", false, 3},      {"tetap:9", false, 1},
      {"tetap:-1", false, 1},     {"cepat", false, 1},
      {"tetap:x", false, 0},      {"tetap:", false, 0},
      {" tetap:4\n", false, 4},   {"tetap:99999999999999999999", false, 1},
  };
  for (const auto& k : kasus) {
    OpsiMutu o;
    o.baca("tetap:2");  // a fixed level that "otomatis" must leave alone
    o.baca(k.teks);
    EXPECT_EQ(o.otomatis(), k.otomatis) << k.teks;
    EXPECT_EQ(o.tingkatTetap(), k.otomatis ? 2 : k.tetap) << k.teks;
    EXPECT_EQ(o.tingkatBerlaku(3), k.otomatis ? 3 : k.tetap) << k.teks;
  }
}

TEST(BacaOpsi, SetiapOpsiMemintaGambarUtuhSekali) {
  OpsiMutu o;
  EXPECT_FALSE(o.ambilMintaPenuh());
  for (const char* t : {"otomatis", "otomatis", "tetap:0", "cepat"}) {
    o.baca(t);  // even an option that changes nothing
    EXPECT_TRUE(o.mintaPenuh()) << t;
    EXPECT_TRUE(o.ambilMintaPenuh()) << t;
    EXPECT_FALSE(o.ambilMintaPenuh()) << t;
  }
}

// A regulator on a clock the test moves.
struct Jam {
  Waktu t = Waktu{} + 1000s;
};

PengaturOtomatis pengaturUji(Jam& jam) {
  AturPengatur a;
  a.jam = [&jam] { return jam.t; };
  return pengaturBaru(a);
}

TEST(PengaturOtomatis, MulaiDiTingkatSatuTanpaPerkiraan) {
  Jam jam;
  auto p = pengaturUji(jam);
  EXPECT_EQ(p.tingkat(), 1);
  EXPECT_EQ(p.laju(), 0);
  EXPECT_EQ(p.jedaDasar(), Durasi::zero());
  EXPECT_EQ(p.gantiTerakhir(), jam.t);
  EXPECT_FALSE(p.ack());  // nothing outstanding
  EXPECT_EQ(p.ackTerakhir(), Waktu{});
}

TEST(PengaturOtomatis, TurunLaluNaikMenurutSampel) {
  Jam jam;
  auto p = pengaturUji(jam);
  jam.t += 2s;
  // 100000 bytes in 0.5 s: 200000 B/s, target 2, more than 1.5 s since creation.
  p.kirim(jam.t, 100000, true);
  jam.t += 500ms;
  EXPECT_TRUE(p.ack());
  EXPECT_DOUBLE_EQ(p.laju(), 200000);
  EXPECT_EQ(p.tingkat(), 2);
  EXPECT_EQ(p.gantiTerakhir(), jam.t);

  // 1000000 B/s: laju 440000, target 1, but only 1 s since the last change.
  p.kirim(jam.t, 100000, true);
  jam.t += 100ms;
  EXPECT_FALSE(p.ack());
  EXPECT_DOUBLE_EQ(p.laju(), 440000);
  EXPECT_EQ(p.tingkat(), 2);

  jam.t += 3s;
  p.kirim(jam.t, 100000, true);
  jam.t += 100ms;
  EXPECT_TRUE(p.ack());
  EXPECT_EQ(p.tingkat(), 1);
}

TEST(PengaturOtomatis, WaktuKirimMinimumDanPesanKecil) {
  Jam jam;
  auto p = pengaturUji(jam);
  p.kirim(jam.t, 10000, false);
  jam.t += 1ms;
  p.ack();
  EXPECT_DOUBLE_EQ(p.laju(), 2000000);       // 10000 bytes over the 5 ms minimum
  EXPECT_EQ(p.jedaDasar(), Durasi::zero());  // not small, not alone

  // Small messages alone set the base delay (the shortest one wins) and never move the level.
  Jam jam2;
  auto q = pengaturUji(jam2);
  jam2.t += 10s;
  q.kirim(jam2.t, 3000, true);
  jam2.t += 40ms;
  EXPECT_FALSE(q.ack());
  EXPECT_EQ(q.jedaDasar(), 40ms);
  q.kirim(jam2.t, 3000, false);  // not alone: ignored for the base delay
  jam2.t += 10ms;
  q.ack();
  EXPECT_EQ(q.jedaDasar(), 40ms);
  q.kirim(jam2.t, 8000, true);  // above 4096: ignored for the base delay, below 8192: no sample
  jam2.t += 1ms;
  EXPECT_FALSE(q.ack());
  EXPECT_EQ(q.jedaDasar(), 40ms);
  EXPECT_EQ(q.laju(), 0);
  EXPECT_EQ(q.ackTerakhir(), jam2.t);
}

TEST(PengaturOtomatis, KirimMulaiSetelahJedaDasarAtauPengakuanSebelumnya) {
  Jam jam;
  auto p = pengaturUji(jam);
  p.kirim(jam.t, 1000, true);
  jam.t += 100ms;
  p.ack();  // jedaDasar 100 ms
  // Two messages queued together: the second cannot start before the first was acknowledged.
  Waktu t0 = jam.t;
  p.kirim(t0, 50000, true);
  p.kirim(t0, 50000, false);
  jam.t = t0 + 350ms;
  p.ack();  // transfer from t0 + 100 ms: 250 ms
  EXPECT_DOUBLE_EQ(p.laju(), 200000);
  jam.t = t0 + 600ms;
  p.ack();  // transfer from the previous ack: 250 ms again
  EXPECT_DOUBLE_EQ(p.laju(), 200000);
}

TEST(PengaturOtomatis, NaikDariTigaSelangkahDemiSelangkahTidakPernahKeNol) {
  Jam jam;
  auto p = pengaturUji(jam);
  auto sampel = [&](std::int64_t n, Durasi d) {
    p.kirim(jam.t, n, true);
    jam.t += d;
    return p.ack();
  };
  jam.t += 2s;
  EXPECT_TRUE(sampel(10000, 1s));  // 10000 B/s: straight to 3
  EXPECT_EQ(p.tingkat(), 3);
  std::vector<std::pair<int, Durasi>> naik;
  Waktu awal = jam.t;
  for (int i = 0; i < 200; ++i) {
    if (sampel(1000000, 100ms)) naik.emplace_back(p.tingkat(), jam.t - awal);
  }
  ASSERT_EQ(naik.size(), 2u);
  EXPECT_EQ(naik[0].first, 2);
  EXPECT_EQ(naik[1].first, 1);
  EXPECT_GT(naik[0].second, 3s);
  EXPECT_GT(naik[1].second - naik[0].second, 3s);
  EXPECT_EQ(p.tingkat(), 1);
}

}  // namespace
}  // namespace kavra

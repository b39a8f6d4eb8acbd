// The injection rules checked against the primitives the uji backend receives. Events go in as
// wire JSON through the dispatch, with the test's clock set before each one. The captured
// display sits at origin (100, 50) with size 1440 × 900.
#include <string>
#include <thread>
#include <vector>

#include "bantu/platform_terpasang_uji.h"
#include "platform/masukan.h"
#include "platform/peta_kunci.h"

namespace kavra {
namespace {

struct Langkah {
  double t;  // seconds after the start of the case
  std::string json;
};

struct KasusSuntik {
  const char* nama;
  std::vector<Langkah> langkah;
  std::vector<std::string> harap;
};

class SuntikUji : public PlatformTerpasangUji, public ::testing::WithParamInterface<KasusSuntik> {};

TEST_P(SuntikUji, MengirimPrimitif) {
  const double awal = jam;
  for (const auto& l : GetParam().langkah) {
    jam = awal + l.t;
    EXPECT_EQ(suntikKejadian(l.json).jenis, AkibatKejadian::Jenis::Disuntik) << l.json;
  }
  EXPECT_EQ(log(), GetParam().harap);
}

std::string d(int x, int y, long long b) {
  return R"({"b":)" + std::to_string(b) + R"(,"t":"d","x":)" + std::to_string(x) + R"(,"y":)" +
         std::to_string(y) + "}";
}
std::string u(int x, int y, int b) {
  return R"({"b":)" + std::to_string(b) + R"(,"t":"u","x":)" + std::to_string(x) + R"(,"y":)" +
         std::to_string(y) + "}";
}
std::string m(int x, int y) {
  return R"({"t":"m","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}";
}
std::string k(int kode, bool lepas) {
  return R"({"k":)" + std::to_string(kode) + R"(,"t":"k","u":)" + (lepas ? "true" : "false") + "}";
}
std::string w(int jumlah) { return R"({"d":)" + std::to_string(jumlah) + R"(,"t":"w"})"; }

INSTANTIATE_TEST_SUITE_P(
    Aturan, SuntikUji,
    ::testing::Values(
        KasusSuntik{"KlikGandaDanTiga",
                    {{0, d(10, 10, 0)},
                     {0.1, u(10, 10, 0)},
                     {0.2, d(10, 10, 0)},
                     {0.3, u(10, 10, 0)},
                     {0.4, d(10, 10, 0)}},
                    {"tekan kiri 110,60 k1", "lepas kiri 110,60 k1", "tekan kiri 110,60 k2",
                     "lepas kiri 110,60 k2", "tekan kiri 110,60 k3"}},
        KasusSuntik{"JarakLimaMemutus",
                    {{0, d(10, 10, 0)}, {0.1, d(14, 6, 0)}, {0.2, d(19, 6, 0)}},
                    {"tekan kiri 110,60 k1", "tekan kiri 114,56 k2", "tekan kiri 119,56 k1"}},
        KasusSuntik{"WaktuMemutus",
                    {{0, d(10, 10, 0)}, {0.44, d(10, 10, 0)}, {0.9, d(10, 10, 0)}},
                    {"tekan kiri 110,60 k1", "tekan kiri 110,60 k2", "tekan kiri 110,60 k1"}},
        KasusSuntik{"TombolLainMemutus",
                    {{0, d(10, 10, 2)}, {0.1, d(10, 10, 0)}},
                    {"tekan kanan 110,60 k1", "tekan kiri 110,60 k1"}},
        KasusSuntik{"JepitKeTepi",
                    {{0, d(-7, 5, 0)}, {1, m(1440, 900)}, {2, m(5000, -3)}, {3, u(99999, 0, 0)}},
                    {"tekan kiri 100,55 k1", "seret kiri 1539,949", "seret kiri 1539,50",
                     "lepas kiri 1539,50 k1"}},
        KasusSuntik{"JepitSebelumHitungKlik",
                    {{0, d(-7, 0, 0)}, {0.1, d(-100, 0, 0)}},
                    {"tekan kiri 100,50 k1", "tekan kiri 100,50 k2"}},
        KasusSuntik{"SeretKananLaluLepasApapun",
                    {{0, d(10, 10, 2)}, {1, m(20, 20)}, {2, u(20, 20, 0)}, {3, m(30, 30)}},
                    {"tekan kanan 110,60 k1", "seret kanan 120,70", "lepas kiri 120,70 k1",
                     "gerak 130,80"}},
        KasusSuntik{"TombolTengahDanNormalisasi",
                    {{0, d(0, 0, 1)},
                     {1, m(1, 1)},
                     {2, d(0, 0, 7)},
                     {3, d(0, 0, -1)},
                     {4, d(0, 0, 4294967298LL)}},
                    {"tekan tengah 100,50 k1", "seret tengah 101,51", "tekan kiri 100,50 k1",
                     "tekan kiri 100,50 k1", "tekan kiri 100,50 k1"}},
        KasusSuntik{"ShiftKlik",
                    {{0, k(16, false)}, {1, d(10, 10, 0)}, {2, k(16, true)}, {3, u(10, 10, 0)}},
                    {"turun w16 h56 m20000", "tekan kiri 110,60 k1 m20000", "naik w16 h56 m0",
                     "lepas kiri 110,60 k1"}},
        KasusSuntik{
            "AturanRoda",
            {{0, w(120)},
             {1, w(-20)},
             {2, w(50)},
             {3, w(-360)},
             {4, w(0)},
             {5, w(39)},
             {6, w(-39)},
             {7, w(40)},
             {8, w(-239)}},
            {"roda 3", "roda -1", "roda 1", "roda -9", "roda 1", "roda -1", "roda 1", "roda -5"}},
        KasusSuntik{"SalinDenganCtrl",
                    {{0, k(17, false)},
                     {1, k(67, false)},
                     {2, k(67, true)},
                     {3, k(17, true)},
                     {4, k(67, false)}},
                    {"turun w17 h55 m100000", "turun w67 h8 m100000", "naik w67 h8 m100000",
                     "naik w17 h55 m0", "turun w67 h8 m0"}},
        KasusSuntik{"TombolWindowsDanAlt",
                    {{0, k(91, false)}, {1, k(18, false)}, {2, k(92, true)}, {3, k(18, true)}},
                    {"turun w91 h59 m40000", "turun w18 h58 mc0000", "naik w92 h59 m80000",
                     "naik w18 h58 m0"}},
        KasusSuntik{"CapsLockTanpaBit",
                    {{0, k(20, false)}, {1, k(20, true)}},
                    {"turun w20 h57 m0", "naik w20 h57 m0"}},
        KasusSuntik{"KodeTanpaPeta",
                    {{0, k(0, false)},
                     {1, k(256, false)},
                     {2, k(12, false)},
                     {3, k(7, false)},
                     {4, k(223, false)},
                     {5, k(255, false)},
                     {6, k(94, false)},
                     {7, k(-65, false)}},
                    {}},
        KasusSuntik{"PaksaKeluarMemulihkanMask",
                    {{0, k(16, false)}, {1, R"({"t":"cad"})"}, {2, k(65, false)}},
                    {"turun w16 h56 m20000", "turun w27 h53 m180000", "naik w27 h53 m180000",
                     "turun w65 h0 m20000"}},
        KasusSuntik{
            "RodaTanpaMask", {{0, k(16, false)}, {1, w(120)}}, {"turun w16 h56 m20000", "roda 3"}}),
    [](const auto& kasus) { return std::string(kasus.param.nama); });

TEST(PetaKunci, RentangDanEntriTunggal) {
  const std::vector<std::pair<int, int>> kasus = {
      {65, 0},   {66, 11},   {90, 6},    {48, 29},  {53, 23},  {57, 25},  {96, 82},  {104, 91},
      {105, 92}, {112, 122}, {123, 111}, {8, 51},   {45, 114}, {46, 117}, {93, 110}, {106, 67},
      {111, 75}, {186, 41},  {192, 50},  {219, 33}, {222, 39}, {7, -1},   {10, -1},  {94, -1},
      {108, -1}, {124, -1},  {185, -1},  {193, -1}, {223, -1}};
  for (auto [wire, host] : kasus) EXPECT_EQ(kodeHostDariWire(wire), host) << wire;
}

TEST_F(PlatformTerpasangUji, TombolTempelMemakaiCommandDanMemulihkanMask) {
  kv_tombol(16, 0);
  EXPECT_TRUE(kv_tempel("halo"));
  EXPECT_EQ(papan->baca(), "halo");
  EXPECT_EQ(log(), (std::vector<std::string>{"turun w16 h56 m20000", "turun w86 h9 m100000",
                                             "naik w86 h9 m100000"}));
  EXPECT_EQ(keadaanSuntik().mask, kModShift);

  uji->kosongkanCatatan();
  EXPECT_TRUE(kv_tempel_file({"/tmp/a", "/tmp/b"}));
  EXPECT_EQ(papan->fileBaca(), (std::vector<std::filesystem::path>{"/tmp/a", "/tmp/b"}));
  EXPECT_EQ(log(), (std::vector<std::string>{"turun w86 h9 m100000", "naik w86 h9 m100000"}));
}

TEST_F(PlatformTerpasangUji, TombolDitahanDanKeadaanKlikBertahanSampaiDilepas) {
  kv_mouse(1, 10, 10, 2);
  auto s = keadaanSuntik();
  EXPECT_EQ(s.tombolDitahan, 2);
  EXPECT_EQ(s.tombolTekanTerakhir, 2);
  kv_mouse(2, 10, 10, 1);
  s = keadaanSuntik();
  EXPECT_EQ(s.tombolDitahan, -1);
  EXPECT_EQ(s.tombolTekanTerakhir, 2);
  EXPECT_EQ(s.jumlahKlik, 1);
}

// A paste on one task and modifier keys on another: the temporary Command-only mask must never
// leak into the other task's events, and the held Shift must never reach the paste keystroke.
TEST_F(PlatformTerpasangUji, MaskSementaraTidakPernahTerlihatTugasLain) {
  std::jthread tempel([] {
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(kv_tempel_file({"/x"}));
  });
  for (int i = 0; i < 200; ++i) {
    kv_tombol(16, 0);
    kv_mouse(0, 1, 1, 0);
    kv_tombol(16, 1);
  }
  tempel.join();
  for (const auto& p : uji->catatan()) {
    if (const auto* kunci = std::get_if<KunciAsli>(&p); kunci && kunci->kodeWire == 86) {
      EXPECT_EQ(kunci->mask, kModPerintah);
    } else if (kunci) {
      EXPECT_EQ(kunci->mask & kModPerintah, 0u);
    } else if (const auto* mouse = std::get_if<MouseAsli>(&p)) {
      EXPECT_EQ(mouse->mask, kModShift);
    }
  }
  EXPECT_EQ(keadaanSuntik().mask, 0u);
}

}  // namespace
TEST_F(PlatformTerpasangUji, LepasSemuaHanyaMelepasKunciDanTombolYangDitahan) {
  uji->aturKursor(300, 200);
  kv_tombol(16, 0);  // Shift
  kv_tombol(17, 0);  // Ctrl, the host's Command
  kv_tombol(65, 0);
  kv_tombol(66, 0);
  kv_tombol(66, 1);  // released by the viewer: not again
  kv_tombol(12, 0);  // unmapped: never held
  kv_mouse(1, 10, 10, 0);
  kv_mouse(1, 10, 10, 2);
  kv_mouse(2, 10, 10, 2);
  auto s = keadaanSuntik();
  EXPECT_EQ(s.kunciTurun, (std::vector<int>{16, 17, 65}));
  EXPECT_EQ(s.tombolTurun, 1u);
  uji->kosongkanCatatan();

  lepasSemuaDitekan();
  EXPECT_EQ(log(), (std::vector<std::string>{"naik w65 h0 m120000", "naik w16 h56 m100000",
                                             "naik w17 h55 m0", "lepas kiri 300,200 k1"}));
  s = keadaanSuntik();
  EXPECT_EQ(s.mask, 0u);
  EXPECT_TRUE(s.kunciTurun.empty());
  EXPECT_EQ(s.tombolTurun, 0u);
  EXPECT_EQ(s.tombolDitahan, -1);
  // The rest of the state stays: click counting and the display bounds.
  EXPECT_EQ(s.tombolTekanTerakhir, 2);
  EXPECT_EQ(s.batas.x, 100);
  // Nothing held: nothing posted.
  uji->kosongkanCatatan();
  lepasSemuaDitekan();
  EXPECT_TRUE(log().empty());
}

}  // namespace kavra

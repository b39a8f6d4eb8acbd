// The event record and the dispatch: what is dropped, refused, chosen or injected.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "bantu/platform_terpasang_uji.h"
#include "dasar/log.h"
#include "platform/kejadian_tuan.h"
#include "platform/masukan.h"

namespace kavra {
namespace {

using Jenis = AkibatKejadian::Jenis;

// Every field is read from its JSON key; the unknown key "lain" with nested values is skipped and
// does not cause a rejection.
TEST(KejadianTuan, MembacaSetiapKolom) {
  auto k = bacaKejadianTuan(
      R"({"t":"k","x":-3,"y":4,"b":2,"d":-240,"k":67,"u":true,"id":9,"teks":"é","lain":[1,{}]})");
  ASSERT_TRUE(k.has_value());
  EXPECT_EQ(k->T, "k");
  EXPECT_EQ(k->X, -3);
  EXPECT_EQ(k->Y, 4);
  EXPECT_EQ(k->B, 2);
  EXPECT_EQ(k->D, -240);
  EXPECT_EQ(k->K, 67);
  EXPECT_TRUE(k->U);
  EXPECT_EQ(k->ID, 9);
  EXPECT_EQ(k->Teks, "é");

  // A null value counts as absent and gives the field's default: empty kind, zero, false.
  auto kosong = bacaKejadianTuan(R"({"x":null,"u":null,"t":null})");
  ASSERT_TRUE(kosong.has_value());
  EXPECT_EQ(kosong->T, "");
  EXPECT_EQ(kosong->X, 0);
  EXPECT_FALSE(kosong->U);
  // The full signed 64-bit range is accepted exactly at both ends; one past the top is dropped in
  // the next test.
  EXPECT_EQ(bacaKejadianTuan(R"({"x":9223372036854775807})")->X, LLONG_MAX);
  EXPECT_EQ(bacaKejadianTuan(R"({"x":-9223372036854775808})")->X, LLONG_MIN);
}

TEST_F(PlatformTerpasangUji, KejadianCacatDibuangTanpaAkibat) {
  const char* rusak[] = {
      "",
      "{",
      "[]",
      "42",
      R"("m")",
      R"({"t":"d","x":1.5,"y":1,"b":0})",
      R"({"t":"d","x":1,"y":1.0,"b":0})",
      R"({"t":"d","x":1e2,"y":1,"b":0})",
      R"({"t":"d","x":"1","y":1,"b":0})",
      R"({"t":"d","x":9223372036854775808,"y":1,"b":0})",
      R"({"t":"k","k":65,"u":1})",
      R"({"t":"k","k":true})",
      R"({"t":5})",
      R"({"t":"tempel","teks":["a"]})",
      R"({"t":"m","x":1,"y":1} {})",
      R"({"t":"m","x":1,"y":1,})",
      "{\"t\":\"tempel\",\"teks\":\"\xff\"}",
  };
  TeksAtom tempel("awal");
  for (const char* j : rusak) {
    EXPECT_EQ(suntikKejadian(j, &tempel).jenis, Jenis::Dibuang) << j;
  }
  // A rejected event leaves nothing behind: no log line, the paste record keeps "awal", the
  // clipboard counter stays 0, and no key is held.
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(tempel.muat(), "awal");
  EXPECT_EQ(papan->nomor(), 0);
  EXPECT_EQ(keadaanSuntik().tombolDitahan, -1);
}

TEST_F(PlatformTerpasangUji, PerintahFileDitolakDenganIdnya) {
  auto a = suntikKejadian(R"({"t":"file_ambil","id":42,"x":1})");
  EXPECT_EQ(a.jenis, Jenis::TolakFile);
  EXPECT_EQ(a.id, 42);
  // Any kind that starts with "file_" is refused, even with nothing after the prefix; the id
  // defaults to 0.
  EXPECT_EQ(suntikKejadian(R"({"t":"file_"})").jenis, Jenis::TolakFile);
  // "file" alone is just an unknown kind: it reaches injection and posts nothing.
  EXPECT_EQ(suntikKejadian(R"({"t":"file"})").jenis, Jenis::Disuntik);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(
      teksTolakFile(42),
      R"({"id":42,"jenis":"file_galat","pesan":"kirim / ambil file belum tersedia di Linux"})");
}

// A display choice is returned to the caller instead of being injected. The 64-bit x is clamped
// into int32, so 4294967296 gives INT_MAX and its negative gives INT_MIN; an absent x gives
// display 0.
TEST_F(PlatformTerpasangUji, PilihanLayarDikembalikanTidakDisuntik) {
  struct {
    const char* json;
    std::int32_t layar;
  } kasus[] = {{R"({"t":"layar","x":1})", 1},
               {R"({"t":"layar","x":-1})", -1},
               {R"({"t":"layar"})", 0},
               {R"({"t":"layar","x":4294967296})", INT_MAX},
               {R"({"t":"layar","x":-4294967296})", INT_MIN}};
  for (const auto& c : kasus) {
    auto a = suntikKejadian(c.json);
    EXPECT_EQ(a.jenis, Jenis::PilihLayar) << c.json;
    EXPECT_EQ(a.layar, c.layar) << c.json;
  }
  EXPECT_TRUE(log().empty());
}

// Every event that decodes but is not routed elsewhere counts as input, even when it posts
// nothing. This includes an unknown kind, an empty object, null, and wire codes 0, 256 and 12,
// which have no host key.
TEST_F(PlatformTerpasangUji, JenisTakDikenalDanKunciTakTerpetakTetapDihitungMasukan) {
  for (const char* j : {R"({})", "null", R"({"t":"zoom"})", R"({"t":"k","k":0})",
                        R"({"t":"k","k":256})", R"({"t":"k","k":12})"}) {
    EXPECT_EQ(suntikKejadian(j).jenis, Jenis::Disuntik) << j;
  }
  EXPECT_TRUE(log().empty());
}

// The text is stored in `tempel` and on the clipboard before the paste keystroke (wire 86 down
// then up) is posted. The modifier mask returns to 0 afterwards.
TEST_F(PlatformTerpasangUji, TempelMenyimpanTeksLaluMenempel) {
  TeksAtom tempel;
  auto a = suntikKejadian(R"({"t":"tempel","teks":"salam dari jauh"})", &tempel);
  EXPECT_EQ(a.jenis, Jenis::Disuntik);
  EXPECT_EQ(tempel.muat(), "salam dari jauh");
  EXPECT_EQ(papan->baca(), "salam dari jauh");
  EXPECT_EQ(log(), (std::vector<std::string>{"turun w86 h9 m100000", "naik w86 h9 m100000"}));
  EXPECT_EQ(keadaanSuntik().mask, 0u);
}

// Fields are matched by name, so both orderings inject the same right-button press at the same
// position.
TEST_F(PlatformTerpasangUji, UrutanKunciJsonTidakPenting) {
  suntikKejadian(R"({"y":2,"x":1,"t":"d","b":2})");
  suntikKejadian(R"({"b":2,"t":"d","x":1,"y":2})");
  EXPECT_EQ(log(), (std::vector<std::string>{"tekan kanan 101,52 k1", "tekan kanan 101,52 k2"}));
}

}  // namespace
// `bersarang(d)` wraps d - 1 arrays inside the outer object. d = 8 gives 7 brackets, a total depth
// of 8, which is accepted; d = 9 is dropped.
TEST_F(PlatformTerpasangUji, KejadianDalamAtauRaksasaDitolakSebelumSuntikan) {
  const auto bersarang = [](int dalam) {
    return R"({"t":"m","x":1,"y":2,"z":)" + std::string(static_cast<std::size_t>(dalam - 1), '[') +
           std::string(static_cast<std::size_t>(dalam - 1), ']') + "}";
  };
  EXPECT_EQ(suntikKejadian(bersarang(8)).jenis, Jenis::Disuntik);
  EXPECT_EQ(suntikKejadian(bersarang(9)).jenis, Jenis::Dibuang);
  // 900,000 unclosed brackets stay under the 1 MiB length limit, so this one is refused for its
  // depth, not its size.
  EXPECT_EQ(
      suntikKejadian(R"({"t":"k","k":16,"u":false,"z":)" + std::string(900'000, '[') + "}").jenis,
      Jenis::Dibuang);
  // Only the depth-8 move reaches injection.
  EXPECT_EQ(log(), (std::vector<std::string>{"gerak 101,52"}));
  // A text over the length limit is refused unread, with a log line.
  const std::string besar = R"({"t":"k","k":65,"z":")" + std::string(10 << 20, 'a') + "\"}";
  EXPECT_FALSE(bacaKejadianTuan(besar));
  const auto jalur = std::filesystem::temp_directory_path() /
                     ("kavra_masukan_" + std::to_string(::getpid()) + ".log");
  // The log file is opened only around the call whose log line is checked, then read back and
  // deleted.
  ASSERT_TRUE(logBuka(jalur.string()));
  EXPECT_EQ(suntikKejadian(besar).jenis, Jenis::Dibuang);
  logTutup();
  std::ifstream f(jalur);
  std::string isi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove(jalur);
  EXPECT_NE(isi.find("masukan: kejadian " + std::to_string(besar.size()) +
                     " B melewati batas 1048576 B, dibuang"),
            std::string::npos)
      << isi;
  // The oversized event adds no injection: the fixture log still holds only the earlier move.
  EXPECT_EQ(log().size(), 1u);
  EXPECT_EQ(keadaanSuntik().mask, 0u);
  // Routing reads only the kind and the id.
  auto kepala = bacaKepalaKejadian(R"({"t":"file_kirim","id":3,"x":1.5,"tempel":true})");
  ASSERT_TRUE(kepala);
  EXPECT_EQ(kepala->T, "file_kirim");
  EXPECT_EQ(kepala->ID, 3);
  EXPECT_FALSE(bacaKepalaKejadian(R"({"t":"file_kirim","id":"3"})"));
}

}  // namespace kavra

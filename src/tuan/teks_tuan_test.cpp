// Text rules of the host agent: the refusal cut at 90 code points, the code of a "siap" answer
// and the token comparison.
#include "tuan/teks_tuan.h"

#include <gtest/gtest.h>

#include "bantu/teks_uji.h"
#include "tuan/tuan_mulai.h"

namespace kavra {
namespace {

TEST(TeksTuanUji, PenolakanDipotongDiSembilanPuluhKodeTitik) {
  const std::string ekor = ". Mencoba lagi otomatis…";
  struct Kasus {
    std::string masuk, keluar;
  } kasus[] = {
      {"", ""},
      {ulang("a", 90), ulang("a", 90)},
      {ulang("a", 91), ulang("a", 90) + "…"},
      {ulang("a", 100), ulang("a", 90) + "…"},
      // Multi-byte characters count once each and are never split.
      {ulang("é", 90), ulang("é", 90)},
      {ulang("é", 100), ulang("é", 90) + "…"},
      {ulang("a", 89) + "😀😀", ulang("a", 89) + "😀…"},
      {ulang("日", 95), ulang("日", 90) + "…"},
      // Each byte of an invalid sequence counts as one.
      {ulang("\xff", 91), ulang("\xff", 90) + "…"},
      {ulang("a", 89) + "\xe6\x97" + "b", ulang("a", 89) + "\xe6…"},
  };
  for (const auto& k : kasus) {
    EXPECT_EQ(teksTolak(k.masuk), k.keluar + ekor) << k.masuk;
  }
  EXPECT_EQ(teksTolak(""), ". Mencoba lagi otomatis…");
}

TEST(TeksTuanUji, KodeDariJawabanSiap) {
  using nlohmann::json;
  struct Kasus {
    json jawab;
    std::string kode;
  } kasus[] = {
      {json{{"kode", "012345"}}, "012345"},
      {json{{"kode", 123456}}, "123456"},
      {json::parse(R"({"kode":123456.0})"), "123456"},
      {json::parse(R"({"kode":1.5})"), "1.5"},
      {json{{"kode", nullptr}}, ""},
      {json{{"kode", true}}, ""},
      {json::object(), ""},
  };
  for (const auto& k : kasus) EXPECT_EQ(teksKode(k.jawab), k.kode) << k.jawab.dump();
}

TEST(TeksTuanUji, TokenDibandingkanDalamWaktuTetap) {
  EXPECT_TRUE(samaWaktuTetap("0123abcd", "0123abcd"));
  EXPECT_FALSE(samaWaktuTetap("0123abcd", "0123abce"));
  EXPECT_FALSE(samaWaktuTetap("0123abcd", "0123abc"));
  EXPECT_FALSE(samaWaktuTetap("", "a"));
}

}  // namespace
}  // namespace kavra

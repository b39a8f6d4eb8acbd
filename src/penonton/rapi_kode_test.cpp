#include "penonton/rapi_kode.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(RapiKode, HanyaAngkaAscii) {
  const std::pair<std::string, std::string> kasus[] = {
      {"123 456", "123456"},
      {"12-34-56", "123456"},
      {" 1 2 3-4 5 6 ", "123456"},
      {"abcdef", ""},
      {"", ""},
      {"\xd9\xa1\xd9\xa2\xd9\xa3"
       "456",
       "456"},               // Arabic-Indic digits are not ASCII digits
      {"１２３456", "456"},  // nor are full-width ones
  };
  for (const auto& [masuk, keluar] : kasus) EXPECT_EQ(rapiKode(masuk), keluar) << masuk;
}

TEST(RapiKode, JumlahHurufMenghitungTitikKode) {
  EXPECT_EQ(jumlahHuruf(""), 0u);
  EXPECT_EQ(jumlahHuruf("héllo"), 5u);
  EXPECT_EQ(jumlahHuruf("日本語"), 3u);
  EXPECT_EQ(jumlahHuruf("a😀b"), 3u);
  EXPECT_EQ(jumlahHuruf("\xff\xe6\x97"), 3u);  // broken bytes count one each
}

TEST(RapiKode, PotongHurufDi80) {
  std::string pas(80, 'x');
  EXPECT_EQ(potongHuruf(pas, 80), pas);
  EXPECT_EQ(potongHuruf(pas + "y", 80), pas + "…");

  std::string e;
  for (int i = 0; i < 81; ++i) e += "é";
  std::string e80 = e.substr(0, 160);
  EXPECT_EQ(potongHuruf(e.substr(0, 160), 80), e80);
  EXPECT_EQ(potongHuruf(e, 80), e80 + "…");  // never splits a two-byte character

  std::string emoji;
  for (int i = 0; i < 90; ++i) emoji += "😀";
  EXPECT_EQ(potongHuruf(emoji, 80), emoji.substr(0, 320) + "…");
}

}  // namespace
}  // namespace kavra

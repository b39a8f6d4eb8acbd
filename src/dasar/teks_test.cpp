// The shared text rules: code points counted and cut without splitting a character, the two
// kinds of trim, and IP literals told from host names.
#include "dasar/teks.h"

#include <gtest/gtest.h>

#include "bantu/teks_uji.h"

namespace kavra {
namespace {

TEST(TeksUji, KodeTitikDihitungDanDipotong) {
  struct Kasus {
    std::string masuk;
    std::size_t jumlah;
    std::size_t batas;
    std::string potong;
  } kasus[] = {
      {"", 0, 80, ""},
      {"héllo", 5, 4, "héll…"},
      {"日本語", 3, 3, "日本語"},
      {"a😀b", 3, 2, "a😀…"},
      {ulang("x", 80), 80, 80, ulang("x", 80)},
      {ulang("x", 81), 81, 80, ulang("x", 80) + "…"},
      // Multi-byte characters count once each and are never split.
      {ulang("é", 80), 80, 80, ulang("é", 80)},
      {ulang("é", 81), 81, 80, ulang("é", 80) + "…"},
      {ulang("😀", 90), 90, 80, ulang("😀", 80) + "…"},
      // Each byte of a sequence that is not valid UTF-8 counts as one.
      {"\xff\xe6\x97", 3, 3, "\xff\xe6\x97"},
      {"a😀é\xff", 4, 4, "a😀é\xff"},
      {ulang("a", 2) + "\xe6\x97" + "b", 5, 3, "aa\xe6…"},
      {"\xc0\xaf", 2, 1, "\xc0…"},          // overlong '/'
      {"\xed\xa0\x80", 3, 1, "\xed…"},      // a surrogate
      {"\xf4\x90\x80\x80", 4, 1, "\xf4…"},  // above U+10FFFF
      {"\xf0\x9f\x98", 3, 2, "\xf0\x9f…"},  // cut short
  };
  for (const auto& k : kasus) {
    EXPECT_EQ(jumlahKodeTitik(k.masuk), k.jumlah) << k.masuk;
    EXPECT_EQ(potongKodeTitik(k.masuk, k.batas), k.potong) << k.masuk;
  }
}

TEST(TeksUji, Rapikan) {
  struct Kasus {
    std::string masuk, ascii, http, unicode;
  } kasus[] = {
      {"", "", "", ""},
      {" \t ", "", "", ""},
      {"  meja budi \t\n", "meja budi", "meja budi \t\n", "meja budi"},
      {"\r\n\v\fa b\f", "a b", "\r\n\v\fa b\f", "a b"},
      {"\u00a0\u3000nama\u2003", "\u00a0\u3000nama\u2003", "\u00a0\u3000nama\u2003", "nama"},
      {"\t\u0085x\u2028 ", "\u0085x\u2028", "\u0085x\u2028", "x"},
      {"tanpa", "tanpa", "tanpa", "tanpa"},
  };
  for (const auto& k : kasus) {
    EXPECT_EQ(rapikan(k.masuk), k.ascii) << k.masuk;
    EXPECT_EQ(rapikan(k.masuk, " \t"), k.http) << k.masuk;
    EXPECT_EQ(rapikanSpasi(k.masuk), k.unicode) << k.masuk;
  }
}

TEST(TeksUji, LiteralIp) {
  const std::pair<std::string, bool> kasus[] = {
      {"127.0.0.1", true},
      {"::1", true},
      {"fe80::1", true},
      {"2001:db8::8a2e:370:7334", true},
      {"relay.vevize-kavra.net", false},
      {"localhost", false},
      {"[::1]", false},
      {"1.2.3", false},
      {"256.1.1.1", false},
      {"", false},
      {"127.0.0.1 ", false},
  };
  for (const auto& [nama, ip] : kasus) EXPECT_EQ(literalIp(nama), ip) << nama;
}

}  // namespace
}  // namespace kavra

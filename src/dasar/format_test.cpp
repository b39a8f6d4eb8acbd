/*
 * Checks the formatting functions against exact expected texts. It covers verb substitution with
 * missing and surplus arguments, kutip escaping of valid and invalid UTF-8, and the shortest
 * duration forms.
 */
#include "dasar/format.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace kavra {
namespace {

TEST(Format, VerbaFormatMengambilArgumennya) {
  EXPECT_EQ(susunTeks("%s mulai (%s)", "Vevize", std::string("Linux 12")),
            "Vevize mulai (Linux 12)");
  EXPECT_EQ(susunTeks("ukuran %dx%d", 1920, 1080u), "ukuran 1920x1080");
  EXPECT_EQ(susunTeks("%v dan %v", true, -3), "true dan -3");
  EXPECT_EQ(susunTeks("berkas %q gagal", "a\"b"), "berkas \"a\\\"b\" gagal");
  // 255 is a signed int and takes the int64_t path; the string_view is hexed byte by byte.
  EXPECT_EQ(susunTeks("%x|%x", 255, std::string_view("\x01\xff")), "ff|01ff");
  EXPECT_EQ(susunTeks("100%% selesai"), "100% selesai");
  // 65s is converted to nanoseconds by nilai's duration branch, then printed as 1m5s.
  EXPECT_EQ(susunTeks("tunggu %v", 65s), "tunggu 1m5s");
  EXPECT_EQ(susunTeks("%d dan %d", 1), "1 dan %!d(MISSING)");
  // A trailing '%' is kept and the surplus argument is ignored.
  EXPECT_EQ(susunTeks("sisa %", 1), "sisa %");
}

TEST(Format, KutipMeloloskanSepertiLiteralBerkutip) {
  struct Kasus {
    std::string_view masuk, keluar;
  } kasus[] = {
      {"", "\"\""},
      {"halo", "\"halo\""},
      {"a\\b", "\"a\\\\b\""},
      {"baris\nbaru\t", "\"baris\\nbaru\\t\""},
      {std::string_view("\x00\x1f\x7f", 3), "\"\\x00\\x1f\\x7f\""},
      {"é ok", "\"é ok\""},                     // valid UTF-8 stays
      {"\xff\xfe", "\"\\xff\\xfe\""},           // invalid bytes are escaped
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // so is a surrogate
      {"\xe0\x80\xaf", "\"\\xe0\\x80\\xaf\""},  // and an overlong sequence
  };
  for (const auto& k : kasus) EXPECT_EQ(kutip(k.masuk), k.keluar) << k.keluar;
}

TEST(Format, DurasiTertulisDalamBentukTerpendeknya) {
  struct Kasus {
    std::chrono::nanoseconds d;
    const char* teks;
  } kasus[] = {
      {0ns, "0s"},       {1ns, "1ns"},       {1500ns, "1.5µs"}, {250ms, "250ms"},
      {1500ms, "1.5s"},  {20s, "20s"},       {65s, "1m5s"},     {60s, "1m0s"},
      {3600s, "1h0m0s"}, {5400s, "1h30m0s"}, {-2s, "-2s"},      {300ms, "300ms"},
  };
  // The "-2s" case shows the sign going in front of the whole text.
  for (const auto& k : kasus) EXPECT_EQ(teksDurasi(k.d), k.teks);
}

}  // namespace
}  // namespace kavra

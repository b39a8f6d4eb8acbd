/*
 * Tests the JSON form of Pesan. kodeJson writes keys in field order and leaves out empty fields.
 * uraiJson reads them back leniently, and malformed input yields error texts containing the
 * fragments listed below. A round trip must give back an equal Pesan, even with the largest 64-bit
 * id and raw bytes in Bin.
 */
#include "protokol/pesan.h"

#include <gtest/gtest.h>

#include <limits>

namespace kavra {
namespace {

TEST(Pesan, JsonBerkunciMenurutUrutanBidangDanMelewatkanYangKosong) {
  Pesan p;
  // Even a default message keeps its "jenis" key; every other empty field is left out.
  EXPECT_EQ(kodeJson(p), R"({"jenis":""})");
  p.Jenis = "halo_tamu";
  p.ID = 7;
  p.Toko = "KAVR!0123456789abcdef0123";
  p.Kunci = "k";
  p.Versi = "v";
  // Teks is a string holding JSON text, so it is written escaped as a string value, not nested as
  // an object.
  p.Teks = "{\"a\":1}";
  p.Fitur = {"remote", "kavr"};
  p.Nama = "meja";
  EXPECT_EQ(kodeJson(p),
            R"({"jenis":"halo_tamu","id":7,"toko":"KAVR!0123456789abcdef0123","kunci":"k",)"
            R"("versi":"v","pesan":"{\"a\":1}","fitur":["remote","kavr"],"nama":"meja"})");
}

TEST(Pesan, PulangPergiMenyimpanSetiapBidangTermasukIdTerbesar) {
  Pesan p;
  p.Jenis = "remote_mulai";
  // The largest uint64 must survive as an exact integer; the find below checks that its full
  // decimal digits appear unrounded.
  p.ID = std::numeric_limits<std::uint64_t>::max();
  p.Nama = "Üñí \"kutip\"\n";
  p.Fitur = {"lihat"};
  // Bytes including zero and 0xff; the "bin" error case further down shows the field is decoded as
  // base64, so arbitrary bytes must round-trip.
  p.Bin = Bita::salin(std::string_view("\x00\x01\xff", 3));
  auto q = uraiJson(kodeJson(p));
  ASSERT_TRUE(q) << q.error().teks;
  EXPECT_EQ(*q, p);
  EXPECT_NE(kodeJson(p).find("18446744073709551615"), std::string::npos);
}

TEST(Pesan, UraianLonggarTerhadapYangTidakAdaDiCatatan) {
  struct Kasus {
    const char* json;
    std::string jenis;
    std::uint64_t id;
  } kasus[] = {
      {R"({"jenis":"ping"})", "ping", 0},
      {R"({"jenis":"x","lain":{"a":[1,2]},"id":5})", "x", 5},  // unknown keys ignored
      {R"({"jenis":"x"} sampah {)", "x", 0},                   // bytes after the first value
      {R"({"JENIS":"x","Id":3})", "x", 3},                     // key case does not matter
      {R"({"jenis":null,"id":null,"fitur":null})", "", 0},
      {R"(  {"id":18446744073709551615}  )", "", 18446744073709551615ULL},
  };
  // Missing keys, null values, unknown keys and bytes after the first value are all accepted. Key
  // names match regardless of case, so "JENIS" fills Jenis.
  for (const auto& k : kasus) {
    auto p = uraiJson(k.json);
    ASSERT_TRUE(p) << k.json << ": " << p.error().teks;
    EXPECT_EQ(p->Jenis, k.jenis) << k.json;
    EXPECT_EQ(p->ID, k.id) << k.json;
  }
}

// Each case lists only a fragment that must appear somewhere in the error text, not the whole
// message.
TEST(Pesan, JsonCacatMemberiGalatPengurai) {
  struct Kasus {
    const char* json;
    const char* galat;  // a piece of the error text
  } kasus[] = {
      {"", "unexpected end of JSON input"},
      {"   ", "unexpected end of JSON input"},
      {R"({"jenis":"x")", "unexpected end of JSON input"},
      {"[1,2]", "cannot unmarshal array"},
      {"\"teks\"", "cannot unmarshal string"},
      {R"({"jenis":5})", "Pesan.jenis of type string"},
      {R"({"id":-1})", "Pesan.id of type uint64"},
      {R"({"id":1.5})", "Pesan.id of type uint64"},
      {R"({"id":"5"})", "Pesan.id of type uint64"},
      {R"({"fitur":"a"})", "Pesan.fitur"},
      {R"({"bin":"***"})", "illegal base64 data"},
      {"{jenis:1}", "json:"},
  };
  for (const auto& k : kasus) {
    auto p = uraiJson(k.json);
    ASSERT_FALSE(p) << k.json;
    EXPECT_NE(p.error().teks.find(k.galat), std::string::npos)
        << k.json << " -> " << p.error().teks;
  }
}

}  // namespace
}  // namespace kavra

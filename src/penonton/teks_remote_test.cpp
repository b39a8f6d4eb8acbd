/*
 * Checks that remote notices are read strictly: every listed key is taken, unknown keys are
 * ignored and null counts as absent. Text that is not an object fails, and so does a listed key of
 * the wrong type, including a "pilih" just outside the int range. Display lists, by contrast, are
 * read leniently.
 */
#include "penonton/teks_remote.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(TeksRemote, MembacaSemuaKunci) {
  auto t = uraiTeksRemote(
      R"({"jenis":"layar_daftar","c":"x","teks":"t","isi":"i","nama":"Normal","pesan":"p",)"
      R"("pilih":-1,"daftar":[{"no":0}],"tingkat":2,"otomatis":true})");
  ASSERT_TRUE(t) << t.error().teks;
  EXPECT_EQ(t->jenis, "layar_daftar");
  EXPECT_EQ(t->c, "x");
  EXPECT_EQ(t->teks, "t");
  EXPECT_EQ(t->isi, "i");
  EXPECT_EQ(t->nama, "Normal");
  EXPECT_EQ(t->pesan, "p");
  EXPECT_EQ(t->pilih, -1);
  EXPECT_TRUE(t->daftar.is_array());

  // A null value reads as empty or absent rather than as a wrong type.
  auto kosong = uraiTeksRemote(R"({"pilih":null,"jenis":null})");
  ASSERT_TRUE(kosong);
  EXPECT_EQ(kosong->jenis, "");
  EXPECT_FALSE(kosong->pilih.has_value());
}

TEST(TeksRemote, TeksRusakDitolak) {
  const char* rusak[] = {
      "",
      "{",
      "[1,2]",
      "\"mutu\"",
      R"({"jenis":5})",
      R"({"jenis":"papan","isi":["a"]})",
      R"({"jenis":"layar_daftar","pilih":1.5})",
      R"({"jenis":"layar_daftar","pilih":"1"})",
      R"({"jenis":"layar_daftar","pilih":2147483648})",
      R"({"jenis":"layar_daftar","pilih":-2147483649})",
  };
  for (const char* r : rusak) EXPECT_FALSE(uraiTeksRemote(r)) << r;
  // INT_MIN itself fits; the value one below it fails just above.
  EXPECT_TRUE(uraiTeksRemote(R"({"pilih":-2147483648})"));
}

TEST(TeksRemote, DaftarMonitorMembacaYangBisa) {
  using Json = nlohmann::json;
  auto baik = uraiDaftarMonitor(Json::parse(
      R"([{"no":0,"w":1920,"h":1080,"utama":true},{"no":1,"w":1280,"h":1024,"utama":false}])"));
  ASSERT_EQ(baik.size(), 2u);
  EXPECT_EQ(baik[0], (MonitorRemote{0, 1920, 1080, true}));
  EXPECT_EQ(baik[1], (MonitorRemote{1, 1280, 1024, false}));

  // Entries that are not objects are skipped; keys of the wrong type read as zero.
  auto campur = uraiDaftarMonitor(
      Json::parse(R"([5,{"no":1,"w":"lebar","h":600,"utama":1},null,{"no":2.5,"w":800}])"));
  ASSERT_EQ(campur.size(), 2u);
  EXPECT_EQ(campur[0], (MonitorRemote{1, 0, 600, false}));
  EXPECT_EQ(campur[1], (MonitorRemote{0, 800, 0, false}));

  // An object, a null and a string all give an empty list, because only arrays are walked.
  EXPECT_TRUE(uraiDaftarMonitor(Json::object()).empty());
  EXPECT_TRUE(uraiDaftarMonitor(Json()).empty());
  EXPECT_TRUE(uraiDaftarMonitor(Json("daftar")).empty());
}

}  // namespace
}  // namespace kavra

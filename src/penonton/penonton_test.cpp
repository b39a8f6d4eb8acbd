// The session record without a link: the partner's name, the remote's text notices and the
// test file send's path list.
#include "penonton/penonton.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bantu/tunggu_uji.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

SambunganRelay tanpaLink(nlohmann::json jawab) {
  SambunganRelay s;
  s.jawab = std::move(jawab);
  return s;
}

TEST(Penonton, NamaDanOsDariJawaban) {
  struct Kasus {
    const char* jawab;
    const char* nama;
    const char* os;
  } kasus[] = {
      {R"({"komputer":"meja","os":"Linux 12"})", "meja", "Linux 12"},
      {R"({})", "Komputer 123456", ""},
      {R"({"komputer":"","os":""})", "Komputer 123456", ""},
      {R"({"komputer":7,"os":["x"]})", "Komputer 123456", ""},
  };
  for (const auto& k : kasus) {
    Penonton p(tanpaLink(nlohmann::json::parse(k.jawab)), "123456");
    EXPECT_EQ(p.nama(), k.nama) << k.jawab;
    EXPECT_EQ(p.osTujuan(), k.os) << k.jawab;
    EXPECT_EQ(p.cuplikan().status, "Menunggu izin dari komputer itu…");
    EXPECT_EQ(p.cuplikan().mutu, "otomatis");
    EXPECT_EQ(p.cuplikan().pilihLyr, -2);
  }
}

class TeksPenontonUji : public ::testing::Test {
 protected:
  TeksPenontonUji() : p(tanpaLink({}), "123456", atur()) {
    PendengarPenonton d;
    d.ubah = [this] { ++ubah; };
    d.papan = [this](const std::string& t) { papan.push_back(t); };
    d.kursor = [this](const std::string& c) { kursor.push_back(c); };
    p.dengar(std::move(d));
  }
  static PengaturanPenonton atur() {
    PengaturanPenonton a;
    a.ulangPeringatan = 30ms;
    return a;
  }
  Penonton p;
  std::atomic<int> ubah{0};
  std::vector<std::string> papan, kursor;
};

TEST_F(TeksPenontonUji, MutuPapanKursor) {
  p.teks(R"({"jenis":"mutu","tingkat":2,"nama":"Hemat","otomatis":true,"kbps":120})");
  EXPECT_EQ(p.cuplikan().mutuNama, "Hemat");
  EXPECT_EQ(ubah, 1);

  p.teks(R"({"jenis":"papan","isi":"ab","teks":"c"})");
  p.teks(R"({"jenis":"papan","teks":"héllo"})");
  p.teks(R"({"jenis":"papan","isi":"","teks":""})");  // nothing to copy
  EXPECT_EQ(papan, (std::vector<std::string>{"abc", "héllo"}));

  p.teks(R"({"jenis":"kursor","c":"text"})");
  EXPECT_EQ(p.cuplikan().kursor, "text");
  EXPECT_EQ(kursor, (std::vector<std::string>{"text"}));
  EXPECT_EQ(ubah, 1);
}

// What a host sends is held to the same rules as what ours would send: control characters and
// direction overrides never reach this computer's clipboard, nor does a text over the limit,
// which shows a notice instead (as does the host's own notice of a text it kept back).
TEST_F(TeksPenontonUji, PapanDariTuanDibersihkanDanDibatasi) {
  PengaturanPenonton a = atur();
  a.batasTeksPapan = 10;
  Penonton q(tanpaLink({}), "123456", a);
  std::vector<std::string> salin;
  q.dengar({.papan = [&](const std::string& t) { salin.push_back(t); }});
  q.teks(R"({"jenis":"papan","isi":"ls\u001b[201~\r\nid\u202e"})");
  q.teks(R"({"jenis":"papan","isi":"\u001b\u009b"})");  // nothing left
  EXPECT_EQ(salin, std::vector<std::string>{"ls[201~\nid"});
  EXPECT_TRUE(q.cuplikan().peringatan.empty());

  q.teks(R"({"jenis":"papan","isi":"sebelas!!!!"})");
  EXPECT_EQ(salin.size(), 1u);
  EXPECT_EQ(q.cuplikan().peringatan,
            "Teks yang disalin di komputer itu terlalu besar (11 B), tidak dikirim");
  q.teks(R"({"jenis":"papan_besar","ukuran":2097152})");
  EXPECT_EQ(q.cuplikan().peringatan,
            "Teks yang disalin di komputer itu terlalu besar (2.0 MB), tidak dikirim");
  q.teks(R"({"jenis":"papan_besar","ukuran":"banyak"})");
  EXPECT_EQ(q.cuplikan().peringatan,
            "Teks yang disalin di komputer itu terlalu besar (?), tidak dikirim");
  EXPECT_EQ(salin.size(), 1u);
}

TEST_F(TeksPenontonUji, DaftarLayarDenganDanTanpaPilih) {
  p.teks(R"({"jenis":"layar_daftar","daftar":[{"no":0,"w":1920,"h":1080,"utama":true},)"
         R"({"no":1,"w":1280,"h":1024,"utama":false}],"pilih":1})");
  ASSERT_EQ(p.cuplikan().monitor.size(), 2u);
  EXPECT_EQ(p.cuplikan().monitor[1], (MonitorRemote{1, 1280, 1024, false}));
  EXPECT_EQ(p.cuplikan().pilihLyr, 1);
  EXPECT_EQ(ubah, 1);

  // Without "pilih" the list is replaced and the choice stays.
  p.teks(R"({"jenis":"layar_daftar","daftar":[{"no":0,"w":800,"h":600,"utama":true}]})");
  ASSERT_EQ(p.cuplikan().monitor.size(), 1u);
  EXPECT_EQ(p.cuplikan().monitor[0].W, 800);
  EXPECT_EQ(p.cuplikan().pilihLyr, 1);

  // A malformed list gives what could be read.
  p.teks(R"({"jenis":"layar_daftar","daftar":{"no":0},"pilih":-1})");
  EXPECT_TRUE(p.cuplikan().monitor.empty());
  EXPECT_EQ(p.cuplikan().pilihLyr, -1);
  EXPECT_EQ(ubah, 3);
}

TEST_F(TeksPenontonUji, PeringatanMenyegarkanLagiNanti) {
  auto sebelum = Jam::now();
  p.teks(R"({"jenis":"peringatan","pesan":"disk hampir penuh"})");
  EXPECT_EQ(p.cuplikan().peringatan, "disk hampir penuh");
  EXPECT_GE(p.cuplikan().peringatanJam, sebelum);
  EXPECT_EQ(ubah, 1);
  tungguSampai([&] { return ubah >= 2; }, 1s, 5ms);
  EXPECT_EQ(ubah, 2);

  // Two warnings close together: the later one moves the second refresh.
  p.teks(R"({"jenis":"peringatan","pesan":"satu"})");
  p.teks(R"({"jenis":"peringatan","pesan":"dua"})");
  EXPECT_EQ(p.cuplikan().peringatan, "dua");
  tungguSampai([&] { return ubah >= 5; }, 1s, 5ms);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(ubah, 5);
}

TEST_F(TeksPenontonUji, TeksLainDiabaikan) {
  const char* abai[] = {
      "bukan json",
      R"({"jenis":5,"nama":"x"})",
      R"({"jenis":"mutu","nama":3})",
      R"({"jenis":"tak_dikenal","nama":"x"})",
      R"({"jenis":"file_ok","id":1,"terima":0})",
      R"({"jenis":"papan_file","daftar":["/a"]})",
  };
  for (const char* t : abai) p.teks(t);
  EXPECT_EQ(ubah, 0);
  EXPECT_TRUE(papan.empty());
  EXPECT_EQ(p.cuplikan().mutuNama, "");
}

TEST(Penonton, DaftarUjiFileButuhKeduaVariabel) {
  ::unsetenv("REMOTE_KAVRA_UJI_FILE");
  ::setenv("REMOTE_KAVRA_DATA", "/tmp/data", 1);
  EXPECT_TRUE(daftarUjiFile().empty());
  ::setenv("REMOTE_KAVRA_UJI_FILE", "/a/b.txt;/c d/e;", 1);
  EXPECT_EQ(daftarUjiFile(), (std::vector<std::string>{"/a/b.txt", "/c d/e", ""}));
  ::setenv("REMOTE_KAVRA_DATA", "", 1);
  EXPECT_TRUE(daftarUjiFile().empty());
  ::unsetenv("REMOTE_KAVRA_UJI_FILE");
  ::unsetenv("REMOTE_KAVRA_DATA");
}

}  // namespace
}  // namespace kavra

// The clipboard watch: the file list it offers (what is left out, how folders are named) and
// the texts pasted from the viewer that it never sends back.
#include "layar/pantau_papan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "bantu/platform_terpasang_uji.h"
#include "jaringan/pasangan_soket.h"
#include "platform/masukan.h"
#include "protokol/pembaca.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

TEST(PantauPapan, DaftarFileMelewatkanAreaTempelJalurHilangDanKosong) {
  const fs::path d = fs::temp_directory_path() / ("kavra-papan-" + std::to_string(::getpid()));
  fs::create_directories(d / "Folder Saya");
  fs::create_directories(d / "RuzirodivaR-Tempel");
  std::ofstream(d / "catatan é.txt") << "halo!";
  std::ofstream(d / "RuzirodivaR-Tempel" / "x.txt") << "x";
  fs::create_symlink(d / "catatan é.txt", d / "tautan");
  const std::vector<fs::path> daftar = {d / "catatan é.txt",
                                        fs::path(),
                                        d / "Folder Saya",
                                        d / "hilang",
                                        d / "RuzirodivaR-Tempel" / "x.txt",
                                        d / "tautan"};
  const nlohmann::json e = entriPapanFile(daftar);
  ASSERT_EQ(e.size(), 3u) << e.dump();
  EXPECT_EQ(e[0], (nlohmann::json{{"path", (d / "catatan é.txt").string()},
                                  {"nama", "catatan é.txt"},
                                  {"ukuran", 5},
                                  {"folder", false}}));
  EXPECT_EQ(e[1]["nama"], "Folder Saya.zip");
  EXPECT_EQ(e[1]["ukuran"], 0);
  EXPECT_EQ(e[1]["folder"], false);
  EXPECT_EQ(e[2]["nama"], "tautan");
  EXPECT_EQ(e[2]["ukuran"], 5) << "links are followed";
  EXPECT_TRUE(entriPapanFile({}).empty());
  fs::remove_all(d);
}

// A paste from the viewer stores its text before the clipboard holds it. A look in between sees
// the previous paste's text, which must not pass for a copy made on the host.
class GemaTempelUji : public PlatformTerpasangUji {
 protected:
  // The "jenis" of the next notice, or "" when none comes soon.
  std::string notis() {
    soket.b->aturBatasBaca(Jam::now() + std::chrono::milliseconds(100));
    auto p = baca.Baca();
    return p ? nlohmann::json::parse(p->Teks).value("jenis", "") + ":" +
                   nlohmann::json::parse(p->Teks).value("isi", "")
             : "";
  }
  PasanganSoket soket;
  Penulis tulis{soket.a};
  Pembaca baca{soket.b};
  TeksAtom tempelTerakhir;
  std::chrono::steady_clock::time_point jam = std::chrono::steady_clock::now();
  std::optional<PantauPapan> pantau;  // made once the clipboard is installed
  void SetUp() override {
    PlatformTerpasangUji::SetUp();
    pantau.emplace(tulis, tempelTerakhir, std::chrono::nanoseconds(0), jam);
  }
  void langkah() { pantau->langkah(jam += std::chrono::milliseconds(1)); }
};

TEST_F(GemaTempelUji, TeksYangDigantiTempelBerikutnyaTidakDikirimBalik) {
  tempelTerakhir.simpan("tempel 1");
  ASSERT_TRUE(papan->atur("tempel 1"));  // the first paste, not looked at yet
  {
    TandaTempel tanda;  // the second paste has stored its text; the clipboard has not changed
    tempelTerakhir.simpan("tempel 2");
    langkah();
    EXPECT_EQ(notis(), "") << "the first paste's text is no copy";
    ASSERT_TRUE(papan->atur("tempel 2"));
  }
  langkah();
  EXPECT_EQ(notis(), "");
  ASSERT_TRUE(papan->atur("disalin di tuan"));
  langkah();
  EXPECT_EQ(notis(), "papan:disalin di tuan");
}

}  // namespace
}  // namespace kavra

// Packing folders as ZIP and unpacking archives with every entry name checked.
#include "berkas/zip_folder.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "bantu/berkas_uji.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

class ZipFolderUji : public ::testing::Test {
 protected:
  fs::path f = fs::temp_directory_path() / ("kavra-zip-" + std::to_string(::getpid()));
  std::size_t panggil_ = 0;
  void SetUp() override { fs::create_directories(f); }
  void TearDown() override { fs::remove_all(f); }

  // Packs `folder` into f/nama and returns the archive's bytes count.
  std::size_t kemas(const fs::path& folder, const fs::path& zip) {
    std::ofstream o(zip, std::ios::binary);
    std::size_t n = 0;
    auto r = tulisZipFolder(folder, [&](std::span<const std::uint8_t> b) -> Hasil<void> {
      o.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
      n += b.size();
      ++panggil_;
      return {};
    });
    EXPECT_TRUE(r) << r.error().teks;
    return n;
  }
};

TEST_F(ZipFolderUji, PohonPulangPergiDenganFolderKosongDanNama) {
  uji::buatPohon(f / "Proyek Ü");
  const std::size_t n = kemas(f / "Proyek Ü", f / "p.zip");
  EXPECT_GT(panggil_, n / 65536) << "the archive streams out while it is written";
  fs::create_directories(f / "keluar");
  auto r = bukaZipAman(f / "p.zip", f / "keluar");
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(uji::isiPohon(f / "keluar" / "Proyek Ü"), uji::isiPohon(f / "Proyek Ü"));
  EXPECT_EQ(uji::isiPohon(f / "keluar").size(), uji::isiPohon(f / "Proyek Ü").size() + 1);
}

TEST_F(ZipFolderUji, TautanTidakDikemasDanFolderBerisiFolderKosongTetapAda) {
  fs::create_directories(f / "a" / "b");
  fs::create_symlink("/etc/passwd", f / "a" / "tautan");
  kemas(f / "a", f / "a.zip");
  fs::create_directories(f / "k");
  ASSERT_TRUE(bukaZipAman(f / "a.zip", f / "k"));
  EXPECT_EQ(uji::isiPohon(f / "k"), (std::map<std::string, std::string>{{"a", "/"}, {"a/b", "/"}}));
}

TEST_F(ZipFolderUji, EntriJahatDitolakDanTidakAdaYangMendaratDiLuar) {
  const std::string luar = "kavra-luar-" + std::to_string(::getpid());
  const std::pair<std::vector<uji::EntriZip>, std::string> kasus[] = {
      {{{"../" + luar, "x", ""}}, "nama entri zip tidak aman"},
      {{{"/tmp/" + luar, "x", ""}}, "nama entri zip tidak aman"},
      {{{"a/", "", ""}, {"a/../../" + luar, "x", ""}}, "nama entri zip tidak aman"},
      {{{"l", "", "/tmp"}, {"l/" + luar, "x", ""}}, "entri zip berupa tautan tidak diterima"},
      {{{"d.txt", "1", ""}, {"d.txt", "2", ""}}, "entri zip ganda"},
  };
  int i = 0;
  for (const auto& [entri, teks] : kasus) {
    const fs::path zip = f / ("jahat" + std::to_string(i) + ".zip");
    const fs::path tujuan = f / ("t" + std::to_string(i++)) / "dalam";
    uji::buatZip(zip, entri);
    fs::create_directories(tujuan);
    auto r = bukaZipAman(zip, tujuan);
    ASSERT_FALSE(r) << teks;
    EXPECT_NE(r.error().teks.find(teks), std::string::npos) << r.error().teks;
    EXPECT_FALSE(fs::exists(tujuan.parent_path() / luar));
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / luar));
  }
}

TEST_F(ZipFolderUji, ArsipRusakDanTujuanGagalMemberiGalat) {
  uji::tulisFile(f / "rusak.zip", "PK\x03\x04 bukan arsip");
  fs::create_directories(f / "k");
  EXPECT_FALSE(bukaZipAman(f / "rusak.zip", f / "k"));
  EXPECT_FALSE(bukaZipAman(f / "tidak-ada.zip", f / "k"));

  uji::buatPohon(f / "p");
  int panggil = 0;
  auto r = tulisZipFolder(f / "p", [&](std::span<const std::uint8_t>) -> Hasil<void> {
    if (++panggil == 1) return gagal("dibatalkan");
    return {};
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, "dibatalkan");
}

}  // namespace
}  // namespace kavra

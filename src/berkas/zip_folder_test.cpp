// Packing folders as ZIP and unpacking archives with every entry name checked.
#include "berkas/zip_folder.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bantu/berkas_uji.h"
#include "berkas/simpan_folder.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

// The umask can only be read by setting it, so it is put back right away; the expected modes are
// masked with it.
mode_t umaskKini() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

class ZipFolderUji : public ::testing::Test {
 protected:
  // A per-process name keeps concurrent runs apart; TearDown removes it.
  fs::path f = fs::temp_directory_path() / ("kavra-zip-" + std::to_string(::getpid()));
  std::size_t panggil_ = 0;
  void SetUp() override { fs::create_directories(f); }
  void TearDown() override { fs::remove_all(f); }

  // Packs `folder` into f/nama and returns the archive's bytes count.
  std::size_t kemas(const fs::path& folder, const fs::path& zip) {
    std::ofstream o(zip, std::ios::binary);
    std::size_t n = 0;
    // The sink writes each piece to the file and counts both the bytes and the calls.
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
  // More calls than 64 KiB blocks shows that the bytes arrive in pieces. Example: a 200000-byte
  // archive gives 200000/65536 = 3, so at least 4 calls are needed.
  EXPECT_GT(panggil_, n / 65536) << "the archive streams out while it is written";
  fs::create_directories(f / "keluar");
  auto r = bukaZipAman(f / "p.zip", f / "keluar");
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(uji::isiPohon(f / "keluar" / "Proyek Ü"), uji::isiPohon(f / "Proyek Ü"));
  // One more, because keluar also holds the entry for the top folder itself.
  EXPECT_EQ(uji::isiPohon(f / "keluar").size(), uji::isiPohon(f / "Proyek Ü").size() + 1);
}

TEST_F(ZipFolderUji, TautanTidakDikemasDanFolderBerisiFolderKosongTetapAda) {
  fs::create_directories(f / "a" / "b");
  // A link to an absolute path outside; the packer skips it, so nothing of it is unpacked.
  fs::create_symlink("/etc/passwd", f / "a" / "tautan");
  kemas(f / "a", f / "a.zip");
  fs::create_directories(f / "k");
  ASSERT_TRUE(bukaZipAman(f / "a.zip", f / "k"));
  // The empty folder "a/b" still arrives because every folder gets its own entry.
  EXPECT_EQ(uji::isiPohon(f / "k"), (std::map<std::string, std::string>{{"a", "/"}, {"a/b", "/"}}));
}

TEST_F(ZipFolderUji, EntriJahatDitolakDanTidakAdaYangMendaratDiLuar) {
  // The name each bad archive tries to reach outside tujuan; both places it could land are checked
  // after each case.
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
    // tujuan sits one level down, so a "../" escape would land in t<i>, which is checked below.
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
  // A file that begins like a ZIP but is not one must fail, and so must a path with no file at
  // all.
  uji::tulisFile(f / "rusak.zip", "PK\x03\x04 bukan arsip");
  fs::create_directories(f / "k");
  EXPECT_FALSE(bukaZipAman(f / "rusak.zip", f / "k"));
  EXPECT_FALSE(bukaZipAman(f / "tidak-ada.zip", f / "k"));

  uji::buatPohon(f / "p");
  int panggil = 0;
  auto r = tulisZipFolder(f / "p", [&](std::span<const std::uint8_t>) -> Hasil<void> {
    // The sink fails on its first call, and that text must come back unchanged rather than a
    // libarchive message.
    if (++panggil == 1) return gagal("dibatalkan");
    return {};
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, "dibatalkan");
}

// Names from the peer lose control characters and direction marks; no resulting path holds one.
TEST_F(ZipFolderUji, NamaEntriKehilanganKarakterKendaliDanBidi) {
  uji::buatZip(f / "nama.zip", {{"a\n.kunci/", "", ""},
                                {"a\n.kunci/x\r\x1b[31m.txt", "1", ""},
                                {"b\x7f\xc2\x85"
                                 "c.txt",
                                 "2", ""},
                                {"gambar\xe2\x80\xaetxt.exe", "3", ""},
                                {"d\xe2\x81\xa6"
                                 "e\xe2\x80\x8f.txt",
                                 "4", ""}});
  fs::create_directories(f / "k");
  ASSERT_TRUE(bukaZipAman(f / "nama.zip", f / "k"));
  // The folder and the file inside it clean to the same "a.kunci", so the file still lands inside
  // that folder.
  EXPECT_EQ(uji::isiPohon(f / "k"), (std::map<std::string, std::string>{{"a.kunci", "/"},
                                                                        {"a.kunci/x[31m.txt", "1"},
                                                                        {"bc.txt", "2"},
                                                                        {"gambartxt.exe", "3"},
                                                                        {"de.txt", "4"}}));
  // A name that only becomes ".." once cleaned is still refused.
  uji::buatZip(f / "titik.zip", {{".\n./x", "keluar", ""}});
  fs::create_directories(f / "t");
  auto r = bukaZipAman(f / "titik.zip", f / "t");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().teks.find("tidak aman"), std::string::npos) << r.error().teks;
}

// Each bound stops the unpacking as soon as it is passed, and simpanFolderZip leaves nothing.
TEST_F(ZipFolderUji, BatasBongkarMenghentikanDanTidakMeninggalkanApaPun) {
  BatasBuka batas;
  // 3 MiB written in all, and the ratio is only checked above 1 MiB.
  batas.maksTotal = 3 << 20;
  batas.maksRasio = 100;
  batas.rasioDari = 1 << 20;
  batas.maksEntri = 10;
  std::vector<uji::EntriZip> banyak;
  for (int i = 0; i < 11; ++i) banyak.push_back({"f" + std::to_string(i), "x", ""});
  const std::pair<std::vector<uji::EntriZip>, std::string> kasus[] = {
      {{{"bom/", "", ""}, {"bom/nol.bin", std::string(8 << 20, '\0'), ""}},
       "isi zip lebih dari 100 kali ukuran arsipnya"},
      {{{"besar/", "", ""}, {"besar/acak.bin", uji::acakan(4 << 20), ""}}, "isi zip melebihi 3 MB"},
      {banyak, "zip berisi lebih dari 10 entri"},
  };
  int i = 0;
  for (const auto& [entri, teks] : kasus) {
    const fs::path folder = f / ("b" + std::to_string(i++));
    fs::create_directories(folder);
    uji::buatZip(folder / "x.zip", entri);
    // Each case expects its exact bound text and the folder left empty, the archive itself
    // included.
    auto r = simpanFolderZip(folder / "x.zip", 1, batas);
    ASSERT_FALSE(r) << teks;
    EXPECT_EQ(r.error().teks, teks);
    EXPECT_TRUE(fs::is_empty(folder)) << teks;
  }
  // Below every bound the same kind of archive unpacks.
  const fs::path folder = f / "baik";
  fs::create_directories(folder);
  // 1 MiB of zeros makes a total of exactly 1048576, which is not above rasioDari, so the ratio
  // never applies even though it is far past 100.
  uji::buatZip(folder / "x.zip",
               {{"nol/", "", ""}, {"nol/nol.bin", std::string(1 << 20, '\0'), ""}});
  EXPECT_TRUE(simpanFolderZip(folder / "x.zip", 1, batas));
}

// Fetched archives never bring execute bits: files 0644, folders 0755.
TEST_F(ZipFolderUji, TanpaEksekusiMenulis644Dan755) {
  // The fourth field is the mode; 04755 carries a setuid bit that unpacking drops.
  uji::buatZip(f / "x.zip", {{"p/", "", "", 0777}, {"p/jalankan.sh", "echo", "", 04755}});
  for (bool tanpa : {true, false}) {
    const fs::path k = f / (tanpa ? "tanpa" : "dengan");
    fs::create_directories(k);
    BatasBuka b;
    b.tanpaEksekusi = tanpa;
    ASSERT_TRUE(bukaZipAman(f / "x.zip", k, b));
    const auto mode = [](const fs::path& p) {
      struct stat st {};
      ::stat(p.c_str(), &st);
      return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(k / "p"), 0755u & ~umaskKini());
    // Without tanpaEksekusi, 04755 & 0777 gives 0755.
    EXPECT_EQ(mode(k / "p" / "jalankan.sh"), (tanpa ? 0644u : 0755u) & ~umaskKini());
  }
}

}  // namespace
}  // namespace kavra

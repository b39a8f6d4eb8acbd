// Safe names, unique paths and the places found from the environment.
#include "berkas/nama_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "berkas/tempat.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;

// A temporary folder named by the process id, created on construction and removed with all its
// contents on destruction. sentuh writes a one-byte file in it.
struct FolderUji {
  fs::path p = fs::temp_directory_path() / ("kavra-nama-" + std::to_string(::getpid()));
  FolderUji() { fs::create_directories(p); }
  ~FolderUji() { fs::remove_all(p); }
  void sentuh(const std::string& n) { std::ofstream(p / n) << "x"; }
};

// "a/" has an empty last element, and ".\r." becomes ".." once the control character is dropped;
// both therefore end as "file".
TEST(NamaFile, TuanMenyimpanElemenTerakhir) {
  const std::pair<const char*, const char*> kasus[] = {
      {"laporan.pdf", "laporan.pdf"},
      {"../../x", "x"},
      {"..\\x", "x"},
      {"a\\b\\c.txt", "c.txt"},
      {"", "file"},
      {".", "file"},
      {"..", "file"},
      {"/", "file"},
      {"a/", "file"},
      {"nama berspasi ü.txt", "nama berspasi ü.txt"},
      {"a\n.kunci", "a.kunci"},
      {"\n", "file"},
      {".\r.", "file"},
  };
  // The pair is copied so masuk can be streamed as the failure message.
  for (auto [masuk, keluar] : kasus) EXPECT_EQ(namaAmanTuan(masuk), keluar) << masuk;
}

// Every name from the peer loses control characters (C0, DEL, C1) and direction marks at both
// ends; the rest, other UTF-8 included, stays.
TEST(NamaFile, NamaPeerKehilanganKendaliDanBidi) {
  // An embedded NUL is dropped like any other control character, but a lone lead byte that is not
  // valid UTF-8 stays as it is.
  const std::pair<std::string, std::string> kasus[] = {
      {"a\n.kunci", "a.kunci"},
      {"x\r\x1b[2J\x7fy", "x[2Jy"},
      {"c1\xc2\x80\xc2\x9f.", "c1."},
      {"gambar\xe2\x80\xaegpj.exe", "gambargpj.exe"},
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\x8e\xe2\x80\x8f", ""},
      {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9\xd8\x9c", ""},
      {"ü é \xc2\xa0 \xe2\x80\x94 \xe2\x80\xaf", "ü é \xc2\xa0 \xe2\x80\x94 \xe2\x80\xaf"},
      {std::string("nul\0x", 5), "nulx"},
      {"\xc2", "\xc2"},
  };
  for (const auto& [masuk, keluar] : kasus) EXPECT_EQ(namaPeerBersih(masuk), keluar) << masuk;
  EXPECT_EQ(namaUnduhAman("a\n.kunci"), "a_.kunci") << "below 32 is replaced, as before";
  // DEL is not below 32, so it escapes the replacement step but is dropped by the cleaning.
  EXPECT_EQ(namaUnduhAman("r\xe2\x80\xae"
                          "pdf.exe\x7f"),
            "rpdf.exe");
  // Everything but the two dots is dropped by the cleaning, and the ".." that is left becomes
  // "file".
  EXPECT_EQ(namaUnduhAman("\xe2\x80\xae..\xc2\x85"), "file");
}

TEST(NamaFile, UnduhanMenggantiKarakterTerlarang) {
  const std::pair<const char*, const char*> kasus[] = {
      {"a:b?.txt", "a_b_.txt"},
      {"x/y/z.bin", "z.bin"},
      {"a\\b", "a_b"},
      {"t\tb|<>\"*", "t_b_____"},
      {"", "file"},
      {"..", "file"},
      {"d/", "file"},
  };
  for (auto [masuk, keluar] : kasus) EXPECT_EQ(namaUnduhAman(masuk), keluar) << masuk;
}

TEST(NamaFile, JalurUnikMemberiNomorSebelumEkstensi) {
  FolderUji f;
  EXPECT_EQ(pathUnikLokal(f.p, "laporan.pdf"), f.p / "laporan.pdf");
  f.sentuh("laporan.pdf");
  EXPECT_EQ(pathUnikLokal(f.p, "laporan.pdf"), f.p / "laporan (1).pdf");
  f.sentuh("laporan (1).pdf");
  EXPECT_EQ(pathUnikLokal(f.p, "laporan.pdf"), f.p / "laporan (2).pdf");
  f.sentuh("arsip.tar.gz");
  // Only the last dot starts the extension, so the number goes between "arsip.tar" and ".gz".
  EXPECT_EQ(pathUnikLokal(f.p, "arsip.tar.gz"), f.p / "arsip.tar (1).gz");
  f.sentuh("README");
  EXPECT_EQ(pathUnikLokal(f.p, "README"), f.p / "README (1)");
  f.sentuh(".profile");
  EXPECT_EQ(pathUnikLokal(f.p, ".profile"), f.p / " (1).profile");
  // A dangling link is an existing name too.
  fs::create_symlink(f.p / "tidak-ada", f.p / "tautan");
  EXPECT_EQ(pathUnikLokal(f.p, "tautan"), f.p / "tautan (1)");
  // A folder that cannot be searched ends the search at once.
  EXPECT_EQ(pathUnikLokal(f.p / "README", "x"), f.p / "README" / "x");
}

// Changes the process environment. With no user-dirs file and no XDG_CACHE_HOME, every place
// derives from HOME. Then a user-dirs.dirs under XDG_CONFIG_HOME and a set XDG_CACHE_HOME take
// over, and finally explicit settings win over both.
TEST(Tempat, FolderXdgDanPenggantinya) {
  FolderUji f;
  // The old HOME is kept so it can be restored at the end.
  const std::string rumahLama = getenv("HOME") ? getenv("HOME") : "";
  ::setenv("HOME", f.p.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (f.p / "konfig").c_str(), 1);
  ::unsetenv("XDG_CACHE_HOME");
  PengaturanBerkas a;
  EXPECT_EQ(folderDesktop(a), f.p / "Desktop");
  EXPECT_EQ(folderUnduhRemote(a), f.p / "Downloads" / "Vevize Kavra");
  EXPECT_EQ(areaTempel(a), f.p / ".cache" / "DizoreRazaz" / "RuzirOdivar-tempel");

  fs::create_directories(f.p / "konfig");
  std::ofstream(f.p / "konfig" / "user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Meja Kerja\"\nXDG_DOWNLOAD_DIR=\"/data/Unduhan ü\"\n";
  ::setenv("XDG_CACHE_HOME", "/var/cache-x", 1);
  // "$HOME" in the file is expanded with the HOME set above, and the comment line is skipped.
  EXPECT_EQ(folderDesktop(a), f.p / "Meja Kerja");
  // The download place gets its own "Vevize Kavra" subfolder below the user's folder; an explicit
  // setting, as "/u" below, is used without it.
  EXPECT_EQ(folderUnduhRemote(a), fs::path("/data/Unduhan ü/Vevize Kavra"));
  EXPECT_EQ(areaTempel(a), fs::path("/var/cache-x/DizoreRazaz/RuzirOdivar-tempel"));

  // Non-empty settings are used as given, whatever the environment says.
  a.desktop = "/d";
  a.unduh = "/u";
  a.areaTempel = "/t";
  EXPECT_EQ(folderDesktop(a), fs::path("/d"));
  EXPECT_EQ(folderUnduhRemote(a), fs::path("/u"));
  EXPECT_EQ(areaTempel(a), fs::path("/t"));
  ::setenv("HOME", rumahLama.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CACHE_HOME");
}

TEST(Tempat, AreaTempelHanyaMembuangFolderLama) {
  FolderUji f;
  PengaturanBerkas a;
  a.areaTempel = (f.p / "area").string();
  fs::create_directories(f.p / "area" / "lama");
  fs::create_directories(f.p / "area" / "baru");
  std::ofstream(f.p / "area" / "lama" / "x") << "x";
  std::ofstream(f.p / "area" / "file-lama") << "x";
  const auto jam = fs::file_time_type::clock::now();
  // The default umurTempel is 86400 seconds, 24 hours: the folder at 25 hours is removed and the
  // one at 23 hours stays.
  fs::last_write_time(f.p / "area" / "lama", jam - std::chrono::hours(25));
  fs::last_write_time(f.p / "area" / "baru", jam - std::chrono::hours(23));
  // A plain file in the area stays even at 48 hours; only old folders are removed.
  fs::last_write_time(f.p / "area" / "file-lama", jam - std::chrono::hours(48));
  auto r = siapkanAreaTempel(a);
  ASSERT_TRUE(r);
  EXPECT_FALSE(fs::exists(f.p / "area" / "lama"));
  EXPECT_TRUE(fs::exists(f.p / "area" / "baru"));
  EXPECT_TRUE(fs::exists(f.p / "area" / "file-lama"));
}

}  // namespace
}  // namespace kavra

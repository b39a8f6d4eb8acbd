// The file list the clipboard watch offers: what is left out and how folders are named.
#include "layar/pantau_papan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace kavra

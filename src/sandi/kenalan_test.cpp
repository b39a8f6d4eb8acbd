// Partners remembered by application ID: first use, the same key, a changed key, lookup by
// code, a damaged file, and writers on two threads.
#include "sandi/kenalan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace kavra {
namespace {

class DaftarKenalUji : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process ID and the test name, so separate tests and concurrent
    // test processes each get their own kenalan.json.
    folder_ = fs::temp_directory_path() /
              ("kavra-kenal-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever a crashed earlier run with the same name left, so every test starts from an
    // empty folder.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A key of 32 equal bytes; kunci(1) and kunci(2) differ, which is all the tests need to tell
  // Sama from Berubah.
  static Kunci32 kunci(std::uint8_t b) {
    Kunci32 k{};
    k.fill(b);
    return k;
  }
  std::string baca(const fs::path& p) const {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  fs::path folder_;
};

TEST_F(DaftarKenalUji, BaruSamaBerubah) {
  DaftarKenal d(folder_);
  EXPECT_EQ(d.periksa("KAVR!aaaa", kunci(1)), StatusKenal::Baru);
  ASSERT_TRUE(d.ingat({"KAVR!aaaa", kunci(1), "Budi", ""}));
  EXPECT_EQ(d.periksa("KAVR!aaaa", kunci(1)), StatusKenal::Sama);
  EXPECT_EQ(d.periksa("KAVR!aaaa", kunci(2)), StatusKenal::Berubah);
  // Lookup is by ID alone, so a known key under a new ID is still Baru.
  EXPECT_EQ(d.periksa("KAVR!bbbb", kunci(1)), StatusKenal::Baru);

  // A second object on the same folder reads what the first wrote.
  auto k = DaftarKenal(folder_).cari("KAVR!aaaa");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->nama, "Budi");
  EXPECT_EQ(k->publik, kunci(1));

  // Remembering again under the same ID replaces the key, so the old kunci(1) would now be
  // Berubah.
  ASSERT_TRUE(d.ingat({"KAVR!aaaa", kunci(2), "Budi baru", ""}));
  EXPECT_EQ(d.periksa("KAVR!aaaa", kunci(2)), StatusKenal::Sama);

  struct stat st {};
  ::stat((folder_ / "kenalan.json").c_str(), &st);
  // ingat must leave the file readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DaftarKenalUji, CariKodeMemberiTokoTerakhir) {
  DaftarKenal d(folder_);
  EXPECT_FALSE(d.cariKode("123456789"));
  ASSERT_TRUE(d.ingat({"KAVR!satu", kunci(1), "Satu", "123456789"}));
  ASSERT_TRUE(d.ingat({"KAVR!dua", kunci(2), "Dua", "987654321"}));
  // The host-side entry with an empty kode must not be found by any code lookup, as checked below.
  ASSERT_TRUE(d.ingat({"KAVR!tuan", kunci(3), "Tuan", ""}));
  auto k = d.cariKode("987654321");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->toko, "KAVR!dua");
  EXPECT_EQ(k->publik, kunci(2));
  // A later ingat under another code leaves the earlier entry findable by its own code.
  EXPECT_EQ(d.cariKode("123456789")->toko, "KAVR!satu");
  EXPECT_FALSE(d.cariKode(""));  // the host side stores no code
  EXPECT_FALSE(d.cariKode("555"));
}

TEST_F(DaftarKenalUji, BerkasRusakDisisihkanDanDimulaiKosong) {
  // One case each for broken JSON, a non-object top level, bad hex, a non-string name, a
  // non-object entry, and raw bytes including a NUL.
  const std::string kasus[] = {
      "{ini bukan json",
      "[1, 2, 3]",
      R"({"KAVR!aaaa": {"publik": "zz", "nama": "x"}})",
      R"({"KAVR!aaaa": {"publik": ")" + std::string(64, 'a') + R"(", "nama": 5}})",
      R"({"KAVR!aaaa": "teks"})",
      std::string("\0\xff\xfe", 3),
  };
  for (const auto& isi : kasus) {
    SCOPED_TRACE(isi);
    // The copy from the previous case is removed so each case checks the bytes it wrote itself.
    fs::remove(folder_ / "kenalan.json.rusak");
    std::ofstream(folder_ / "kenalan.json", std::ios::binary | std::ios::trunc) << isi;
    DaftarKenal d(folder_);
    EXPECT_EQ(d.periksa("KAVR!aaaa", kunci(1)), StatusKenal::Baru);
    EXPECT_EQ(baca(folder_ / "kenalan.json.rusak"), isi);
    EXPECT_FALSE(fs::exists(folder_ / "kenalan.json"));
    ASSERT_TRUE(d.ingat({"KAVR!aaaa", kunci(1), "A", ""}));
    EXPECT_EQ(d.periksa("KAVR!aaaa", kunci(1)), StatusKenal::Sama);
    EXPECT_EQ(baca(folder_ / "kenalan.json.rusak"), isi);  // the damaged copy stays
  }
}

// Two objects on two threads add 40 IDs each; since every write replaces the whole file, any lost
// update would show as an entry that is not Sama.
TEST_F(DaftarKenalUji, DuaUtasMengingatTanpaKehilangan) {
  constexpr int kPerUtas = 40;
  {
    std::jthread a([&] {
      DaftarKenal d(folder_);
      for (int i = 0; i < kPerUtas; ++i)
        ASSERT_TRUE(d.ingat({"KAVR!a" + std::to_string(i), kunci(1), "", ""}));
    });
    std::jthread b([&] {
      DaftarKenal d(folder_);
      for (int i = 0; i < kPerUtas; ++i)
        ASSERT_TRUE(d.ingat({"KAVR!b" + std::to_string(i), kunci(2), "", ""}));
    });
  }
  DaftarKenal d(folder_);
  for (int i = 0; i < kPerUtas; ++i) {
    EXPECT_EQ(d.periksa("KAVR!a" + std::to_string(i), kunci(1)), StatusKenal::Sama) << i;
    EXPECT_EQ(d.periksa("KAVR!b" + std::to_string(i), kunci(2)), StatusKenal::Sama) << i;
  }
  EXPECT_FALSE(fs::exists(folder_ / "kenalan.json.rusak"));
}

}  // namespace
}  // namespace kavra

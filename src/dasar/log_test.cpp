/*
 * Tests the log against a file in the temp directory named after the process id and the test.
 * SetUp removes any leftover file. TearDown calls logTutup, which sends later lines to standard
 * error again, and then deletes the file.
 */
#include "dasar/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace kavra {
namespace {

class LogUji : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent test runs and separate tests from sharing one
    // file.
    jalur_ = fs::temp_directory_path() /
             ("kavra-log-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove(jalur_);
  }
  void TearDown() override {
    logTutup();
    fs::remove(jalur_);
  }
  std::string isi() {
    std::ifstream f(jalur_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path jalur_;
};

TEST_F(LogUji, BarisMembawaTanggalDanWaktuDanBerakhirDenganBarisBaru) {
  ASSERT_TRUE(logBuka(jalur_.string()));
  catat("satu");
  catat("dua\n");
  catatf("%s mulai (%s)", "Vevize Kavra 1.1 (2026-11-19a)", "Linux 12");
  // Each match needs the 20-byte date prefix and exactly one line end, so "dua\n" must not gain a
  // second newline.
  std::regex baris(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} (satu|dua|Vevize Kavra 1\.1 \(2026-11-19a\) mulai \(Linux 12\))\n)");
  std::string t = isi();
  std::size_t n = 0;
  for (std::sregex_iterator i(t.begin(), t.end(), baris), e; i != e; ++i) ++n;
  EXPECT_EQ(n, 3u) << t;
  struct stat st {};
  ASSERT_EQ(::stat(jalur_.c_str(), &st), 0);
  // Only the permission bits are compared, against the 0600 that logBuka asks for.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogUji, FileTerlaluBesarDikosongkanHanyaDiAtasBatas) {
  // 2,097,152 is the default limit, so the two sizes test exactly at the limit and one byte over.
  for (long long ukuran : {2'097'152LL, 2'097'153LL}) {
    // Closing first drops the previous iteration's descriptor before the file is rewritten.
    logTutup();
    std::ofstream(jalur_, std::ios::trunc) << std::string(static_cast<std::size_t>(ukuran), 'x');
    ASSERT_TRUE(logBuka(jalur_.string()));
    catat("baru");
    auto akhir = fs::file_size(jalur_);
    if (ukuran == 2'097'152LL) {
      EXPECT_GT(akhir, 2'097'152u) << "a file of exactly 2 MiB stays and is appended to";
    } else {
      // After emptying, only the single "baru" line of about 25 bytes remains.
      EXPECT_LT(akhir, 100u) << "one byte over is emptied first";
    }
  }
}

TEST_F(LogUji, FileTakBisaDibukaMembiarkanLogDiGalatBaku) {
  // Nothing can be created under this /proc path, so the open fails and lines keep going to
  // standard error.
  EXPECT_FALSE(logBuka("/proc/kavra/tidak/bisa.log"));
  testing::internal::CaptureStderr();
  catat("ke stderr");
  std::string e = testing::internal::GetCapturedStderr();
  EXPECT_NE(e.find(" ke stderr\n"), std::string::npos);
}

TEST_F(LogUji, BarisDariBanyakUtasTetapUtuh) {
  ASSERT_TRUE(logBuka(jalur_.string()));
  {
    // The jthreads join when this block ends, so all 800 lines are written before the file is
    // read.
    std::vector<std::jthread> t;
    for (int k = 0; k < 4; ++k) {
      t.emplace_back([k] {
        for (int i = 0; i < 200; ++i) catat(std::string(300, static_cast<char>('a' + k)));
      });
    }
  }
  std::istringstream s(isi());
  std::string baris;
  int n = 0;
  while (std::getline(s, baris)) {
    ++n;
    // Skipping the 20-byte prefix leaves the text; 300 copies of a single letter show that no line
    // was interleaved with another.
    std::string pesan = baris.substr(20);
    ASSERT_EQ(pesan, std::string(300, pesan[0]));
  }
  EXPECT_EQ(n, 800);
}

}  // namespace
}  // namespace kavra

// Data folder, application ID and names, each checked against the environment it reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "dasar/folder_data.h"
#include "dasar/id_aplikasi.h"
#include "dasar/nama.h"

namespace fs = std::filesystem;

namespace kavra {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class Lingkungan {
 public:
  // Only the first old value of each name is recorded. Setting a variable twice in one test still
  // restores what it held before the test. A missing variable is remembered as nullopt and unset
  // again.
  void atur(const char* nama, const std::string& nilai) {
    if (!lama_.contains(nama)) {
      const char* v = std::getenv(nama);
      lama_[nama] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    ::setenv(nama, nilai.c_str(), 1);
  }
  ~Lingkungan() {
    for (auto& [n, v] : lama_) {
      if (v)
        ::setenv(n.c_str(), v->c_str(), 1);
      else
        ::unsetenv(n.c_str());
    }
  }

 private:
  // Original values keyed by variable name; nullopt marks a variable that was unset.
  std::map<std::string, std::optional<std::string>> lama_;
};

class IdentitasProgramUji : public ::testing::Test {
 protected:
  // Each test gets its own folder named after the process ID and the test name, so separate
  // processes and reruns share nothing. Leftovers from an earlier run are removed first.
  void SetUp() override {
    akar_ = fs::temp_directory_path() /
            ("kavra-id-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(akar_);
    fs::create_directories(akar_);
  }
  void TearDown() override { fs::remove_all(akar_); }
  std::string baca(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path akar_;
  // As a member, env_ is destroyed after TearDown, so the environment is restored after the folder
  // is removed.
  Lingkungan env_;
};

TEST_F(IdentitasProgramUji, FolderDataMengikutiAturanPertamaYangBerlaku) {
  struct Kasus {
    const char *data, *local, *app, *home, *tmp;
    std::string hasil;
  };
  std::string a = akar_.string();
  // Each row clears the variables above one level to show that the next one wins. Paths are placed
  // under akar_, so the folders are created inside the test folder; only the last row falls back
  // to /tmp.
  Kasus kasus[] = {
      {"/x/data", "/x/l", "/x/a", "/x/h", "/x/t", "/x/data"},
      {"", "/x/l", "/x/a", "/x/h", "/x/t", "/x/l/DizoreRazaz"},
      {"", "", "/x/a", "/x/h", "/x/t", "/x/a/DizoreRazaz"},
      {"", "", "", "/x/h", "/x/t", "/x/h/.remote-kavra"},
      {"", "", "", "", "/x/t", "/x/t/.remote-kavra"},
      {"", "", "", "", "", "/tmp/.remote-kavra"},
  };
  for (const auto& k : kasus) {
    env_.atur("REMOTE_KAVRA_DATA", k.data[0] ? a + k.data : "");
    env_.atur("LOCALAPPDATA", k.local[0] ? a + k.local : "");
    env_.atur("APPDATA", k.app[0] ? a + k.app : "");
    env_.atur("HOME", k.home[0] ? a + k.home : "");
    env_.atur("TMPDIR", k.tmp[0] ? a + k.tmp : "");
    // The /tmp row is neither prefixed nor checked for mode. buatFolder returns early when that
    // folder already exists, whatever its permissions.
    std::string harap = k.hasil.starts_with("/tmp") ? k.hasil : a + k.hasil;
    EXPECT_EQ(folderData(), harap);
    EXPECT_TRUE(fs::is_directory(harap)) << harap;
    if (!k.hasil.starts_with("/tmp")) {
      // Every folder here is new, so the mode given by buatFolder must show. The mask drops the
      // special bits.
      EXPECT_EQ(fs::status(harap).permissions() & fs::perms::all, fs::perms::owner_all);
    }
  }
}

TEST_F(IdentitasProgramUji, IdAplikasiDisimpanDanDibuatBilaHilangAtauCacat) {
  env_.atur("REMOTE_KAVRA_DATA", akar_.string());
  fs::path file = akar_ / "id.txt";

  // The folder is empty, so this first call creates id.txt.
  std::string pertama = idAplikasi();
  ASSERT_EQ(pertama.size(), 25u);
  EXPECT_TRUE(pertama.starts_with("KAVR!"));
  EXPECT_TRUE(polaIdAplikasi(pertama.substr(5)));
  EXPECT_EQ(baca(file), pertama.substr(5));  // no prefix, no line end
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second call must read the stored ID back rather than draw a new one.
  EXPECT_EQ(idAplikasi(), pertama);

  std::string digit = "0123456789abcdef0123";
  struct Kasus {
    std::string isi;
    bool diterima;
  } kasus[] = {
      {digit + "\n", true},
      {"  " + digit + " \r\n", true},
      {"0123456789ABCDEF0123", false},  // upper case is not the pattern
      {digit.substr(1), false},
      {digit + "0", false},
      {"0123456789abcdefg123", false},
      {"", false},
  };
  // Each case overwrites the file, then expects idAplikasi either to accept the trimmed digits or
  // to replace the file with a fresh ID.
  for (const auto& k : kasus) {
    std::ofstream(file, std::ios::trunc) << k.isi;
    std::string id = idAplikasi();
    if (k.diterima) {
      EXPECT_EQ(id, "KAVR!" + digit) << k.isi;
    } else {
      // A rejected content must not come back as the ID unchanged.
      EXPECT_NE(id.substr(5), k.isi);
      EXPECT_TRUE(polaIdAplikasi(id.substr(5)));
      EXPECT_EQ(baca(file), id.substr(5)) << "the fresh ID replaces the file";
    }
  }
}

TEST_F(IdentitasProgramUji, FolderTakBisaDitulisTetapMemberiIdSetiapPanggilan) {
  // No folder can be created under /proc, so the file is never written. Each call then draws its
  // own ID, which is why a and b differ.
  env_.atur("REMOTE_KAVRA_DATA", "/proc/kavra-tidak-ada");
  std::string a = idAplikasi(), b = idAplikasi();
  EXPECT_TRUE(polaIdAplikasi(a.substr(5)));
  EXPECT_NE(a, b);
}

TEST_F(IdentitasProgramUji, NamaDariSistemDanLingkungan) {
  // With USERNAME empty the name comes from USER; once USERNAME is set it takes precedence.
  env_.atur("USERNAME", "");
  env_.atur("USER", "budi");
  EXPECT_EQ(namaPengguna(), "budi");
  env_.atur("USERNAME", "sari");
  EXPECT_EQ(namaPengguna(), "sari");
  EXPECT_FALSE(namaKomputer().empty());

  struct Kasus {
    const char* isi;
    const char* nama;
  } kasus[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "Linux 12"},
      {"VERSION_ID=22.04\n", "Linux 22.04"},
      {"NAME=Arch\n", "Linux"},
      {"VERSION_ID=\"\"\n", "Linux"},
  };
  // Per these cases, VERSION_ID is appended to "Linux" without its quotes. A file with no
  // non-empty VERSION_ID, or no file at all, gives just "Linux".
  for (const auto& k : kasus) {
    std::ofstream(akar_ / "os-release", std::ios::trunc) << k.isi;
    EXPECT_EQ(namaOSDari((akar_ / "os-release").string()), k.nama);
  }
  EXPECT_EQ(namaOSDari((akar_ / "tidak-ada").string()), "Linux");
  auto info = infoKomputer();
  EXPECT_EQ(info.size(), 3u);
  // USERNAME is still "sari" from above, so the map must report that name.
  EXPECT_EQ(info["pengguna"], "sari");
  EXPECT_TRUE(info["os"].starts_with("Linux"));
}

}  // namespace
}  // namespace kavra

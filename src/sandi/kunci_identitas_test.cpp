// The identity key file: created 0600 at first use, a good file loads unchanged, and every damaged
// or exposed file is replaced with a reason.
#include "sandi/kunci_identitas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace kavra {
namespace {

// Each test works in a fresh folder named by process ID and test name.
class KunciIdentitasUji : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kavra-sandi-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path berkas() const { return folder_ / "kunci-identitas.txt"; }
  // Sets the mode after writing, so tests can plant files that other users could read.
  void tulis(const std::string& isi, mode_t mode = 0600) {
    std::ofstream(berkas(), std::ios::binary | std::ios::trunc) << isi;
    ::chmod(berkas().c_str(), mode);
  }
  std::string baca() const {
    std::ifstream f(berkas(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  unsigned mode() const {
    struct stat st {};
    ::stat(berkas().c_str(), &st);
    return st.st_mode & 0777;
  }
  // The exact text muatKunciIdentitas stores, used both to plant good files and to compare what
  // was written.
  static std::string isiSah(const PasanganKunci& k) {
    return "rahasia " + heksa(k.rahasia) + "\npublik " + heksa(k.publik) + "\n";
  }
  // The file now holds exactly `k`, mode 0600, and loads again unchanged and silently.
  void periksaTersimpan(const PasanganKunci& k) {
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(baca(), isiSah(k));
    auto lagi = muatKunciIdentitas(folder_);
    ASSERT_TRUE(lagi);
    EXPECT_EQ(lagi->kunci.rahasia, k.rahasia);
    EXPECT_EQ(lagi->kunci.publik, k.publik);
    EXPECT_EQ(lagi->catatan, "");
  }

  fs::path folder_;
};

TEST_F(KunciIdentitasUji, TidakAdaDibuatLaluDimuatSama) {
  auto h = muatKunciIdentitas(folder_);
  ASSERT_TRUE(h);
  EXPECT_NE(h->catatan.find("baru dibuat"), std::string::npos) << h->catatan;
  // The derived public key must equal the stored one, so the new pair is consistent.
  EXPECT_EQ(*publikDari(h->kunci.rahasia), h->kunci.publik);
  periksaTersimpan(h->kunci);
  // No temporary files left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(KunciIdentitasUji, BerkasBaikDimuatApaAdanya) {
  // A pair written by hand in the stored format loads as is, with an empty catatan.
  PasanganKunci k = *buatPasanganKunci();
  tulis(isiSah(k));
  auto h = muatKunciIdentitas(folder_);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->catatan, "");
  EXPECT_EQ(h->kunci.rahasia, k.rahasia);
  periksaTersimpan(k);
}

TEST_F(KunciIdentitasUji, BerkasRusakDigantiDenganAlasan) {
  PasanganKunci k = *buatPasanganKunci();
  PasanganKunci lain = *buatPasanganKunci();
  std::string sah = isiSah(k);
  struct Kasus {
    std::string isi;
    const char* alasan;
  };
  // One case per reason in urai: empty, cut at 40 bytes, one byte short, non-hex digits, an extra
  // line, and a publik from another pair.
  const Kasus kasus[] = {
      {"", "kunci identitas rusak (berkas kosong), dibuat baru"},
      {sah.substr(0, 40), "kunci identitas rusak (berkas terpotong), dibuat baru"},
      {sah.substr(0, sah.size() - 1), "kunci identitas rusak (berkas terpotong), dibuat baru"},
      {"rahasia " + std::string(64, 'z') + "\npublik " + heksa(k.publik) + "\n",
       "kunci identitas rusak (isi tidak terbaca), dibuat baru"},
      {sah + "lebih\n", "kunci identitas rusak (isi tidak terbaca), dibuat baru"},
      {"rahasia " + heksa(k.rahasia) + "\npublik " + heksa(lain.publik) + "\n",
       "kunci identitas rusak (publik tidak cocok dengan rahasia), dibuat baru"},
  };
  for (const auto& c : kasus) {
    SCOPED_TRACE(c.alasan + std::string(" <- ") + c.isi);
    // Each case overwrites the fresh key the previous case stored.
    tulis(c.isi);
    auto h = muatKunciIdentitas(folder_);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->catatan, c.alasan);
    EXPECT_NE(h->kunci.rahasia, k.rahasia);  // never the half-read key
    EXPECT_EQ(*publikDari(h->kunci.rahasia), h->kunci.publik);
    periksaTersimpan(h->kunci);
  }
}

TEST_F(KunciIdentitasUji, ModeTerbukaDianggapBocor) {
  PasanganKunci k = *buatPasanganKunci();
  // Group-and-others, group-only and others-only read bits each count as exposed; the catatan
  // shows the mode in octal, e.g. 644.
  for (mode_t m : {0644, 0640, 0604}) {
    SCOPED_TRACE(m);
    tulis(isiSah(k), m);
    auto h = muatKunciIdentitas(folder_);
    ASSERT_TRUE(h);
    char teks[96];
    std::snprintf(teks, sizeof teks,
                  "kunci identitas terbuka untuk pengguna lain (mode %o), dibuat baru", m);
    EXPECT_EQ(h->catatan, teks);
    // A valid key is still replaced once its file is exposed.
    EXPECT_NE(h->kunci.publik, k.publik);
    periksaTersimpan(h->kunci);
  }
}

// Six threads load at once from an empty folder; whichever locks first makes the key and the
// others load it, so all public keys match.
TEST_F(KunciIdentitasUji, BanyakUtasSekaligusSepakatSatuKunci) {
  std::vector<PasanganKunci> hasil(6);
  {
    std::vector<std::jthread> utas;
    for (auto& h : hasil) {
      // Each lambda captures its own element by reference, so every thread writes a separate slot.
      utas.emplace_back([&] { h = muatKunciIdentitas(folder_)->kunci; });
    }
  }
  for (const auto& h : hasil) EXPECT_EQ(h.publik, hasil[0].publik);
  periksaTersimpan(hasil[0]);
}

TEST_F(KunciIdentitasUji, TakBisaDisimpanGagalJelas) {
  // A folder in the file's place can be neither read as a key nor replaced.
  fs::create_directories(berkas() / "isi");
  auto h = muatKunciIdentitas(folder_);
  // The path is not a regular file and the test expects the replacing write to fail as well, so
  // the call reports the save error.
  ASSERT_FALSE(h);
  EXPECT_NE(h.error().teks.find("kunci identitas tidak bisa disimpan"), std::string::npos)
      << h.error().teks;
  EXPECT_TRUE(fs::exists(berkas() / "isi"));
  // Nothing else, not even a temporary file, is left beside the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kavra

// Codes kept across a restart of the relay: each host gets its code back, nobody else may take
// it meanwhile, the application ID never reaches the disk, and a database that cannot be used
// leaves a relay that serves from memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "bantu/klien_relay_uji.h"
#include "bantu/tunggu_uji.h"
#include "relay/server_relay.h"
#include "relay/simpan_kode.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using ms = std::chrono::milliseconds;

class SimpanUji : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kavra-simpan-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override {
    server_.reset();
    fs::remove_all(folder_);
  }

  void mulai(const std::string& data) {
    server_.reset();
    PengaturanRelay a;
    a.tcp = "127.0.0.1:0";
    a.ping = ms(60000);
    a.statistik = ms(0);
    a.data = data;
    server_ = std::make_unique<ServerRelay>(a);
    auto ok = server_->mulai();
    ASSERT_TRUE(ok) << ok.error().teks;
  }

  // Registers a host; returns its code, or "" on failure. The link stays in `simpan`.
  std::string daftar(const std::string& toko, const std::string& kodeLama = {}) {
    auto k = KlienRelayUji::tcp(server_->port(JenisDengar::Tcp));
    if (!k) return {};
    auto siap = k->salamTuan(toko, kodeLama);
    if (!siap) return {};
    tautan_.push_back(std::move(k));
    return nlohmann::json::parse(*siap).value("kode", "");
  }

  void tutupSemua() {
    tautan_.clear();
    tungguSampai([&] { return server_->statistik().tuan == 0; }, ms(1000), ms(5));
  }

  fs::path folder_;
  std::unique_ptr<ServerRelay> server_;
  std::vector<std::unique_ptr<KlienRelayUji>> tautan_;
};

TEST_F(SimpanUji, SetelahMulaiUlangSetiapTuanMendapatKodenya) {
  mulai(folder_.string());
  ASSERT_TRUE(server_->simpanAktif());
  std::vector<std::pair<std::string, std::string>> tuan;
  for (int i = 0; i < 5; ++i) {
    std::string toko = "KAVR!tuan-" + std::to_string(i);
    tuan.emplace_back(toko, daftar(toko));
    ASSERT_EQ(tuan.back().second.size(), 6u);
  }
  tutupSemua();
  server_->henti();

  mulai(folder_.string());
  // A stranger offering a kept code gets another one.
  auto asing = daftar("KAVR!asing", tuan[0].second);
  EXPECT_EQ(asing.size(), 6u);
  EXPECT_NE(asing, tuan[0].second);
  for (const auto& [toko, kode] : tuan) EXPECT_EQ(daftar(toko, kode), kode) << toko;
  EXPECT_GE(server_->statistik().kodeIngat, 6);

  // The file holds fingerprints, never the application IDs.
  server_->henti();
  std::string isi;
  for (const auto& f : fs::directory_iterator(folder_)) {
    std::ifstream in(f.path(), std::ios::binary);
    isi.append(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(isi.find(tuan[0].second), std::string::npos);
  EXPECT_EQ(isi.find("KAVR!tuan-0"), std::string::npos);
  EXPECT_NE(isi.find(SimpanKode::sidik("KAVR!tuan-0")), std::string::npos);
}

TEST_F(SimpanUji, BasisDataTakTerpakaiTetapMelayaniDariMemori) {
  struct Kasus {
    const char* nama;
    std::function<std::string(const fs::path&)> siapkan;  // returns the --data folder
  };
  const Kasus kasus[] = {
      {"rusak",
       [](const fs::path& f) {
         fs::create_directories(f);
         std::ofstream(f / "kode.sqlite3") << std::string(8192, 'x');
         return f.string();
       }},
      {"folder berupa berkas",
       [](const fs::path& f) {
         fs::create_directories(f.parent_path());
         std::ofstream(f) << "bukan folder";
         return (f / "data").string();
       }},
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.nama);
    fs::remove_all(folder_);
    mulai(k.siapkan(folder_));
    EXPECT_FALSE(server_->simpanAktif());
    auto kode = daftar("KAVR!tuan");
    EXPECT_EQ(kode.size(), 6u);
    tutupSemua();
    EXPECT_EQ(daftar("KAVR!tuan", kode), kode);
    tutupSemua();
  }
}

TEST_F(SimpanUji, YangKedaluwarsaTidakDimuat) {
  auto s = SimpanKode::buka(folder_.string());
  ASSERT_TRUE(s) << s.error().teks;
  (*s)->tulis({"111111", "a", 100});
  (*s)->tulis({"222222", "b", 200});
  (*s)->tulis({"333333", "c", 300});
  (*s)->tulis({"222222", "d", 400});  // the code changed holder
  (*s)->tunggu();
  auto baris = (*s)->muat(150, 10);
  ASSERT_TRUE(baris);
  ASSERT_EQ(baris->size(), 2u);
  EXPECT_EQ((*baris)[0].kode, "222222");
  EXPECT_EQ((*baris)[0].sidik, "d");
  EXPECT_EQ((*baris)[1].kode, "333333");
  // Dropping old rows reaches the file.
  (*s)->buang(350);
  (*s)->tunggu();
  s->reset();
  auto lagi = SimpanKode::buka(folder_.string());
  ASSERT_TRUE(lagi);
  auto sisa = (*lagi)->muat(0, 10);
  ASSERT_TRUE(sisa);
  ASSERT_EQ(sisa->size(), 1u);
  EXPECT_EQ((*sisa)[0].kode, "222222");
}

// The codes and fingerprints are the relay's own: whatever the umask, the folder it makes is
// 0700 and the database with its side files 0600; a database left readable by an older run is
// closed up at the next start.
TEST_F(SimpanUji, FolderDanBerkasHanyaUntukPemilik) {
  struct Umask {
    mode_t lama = ::umask(022);
    ~Umask() { ::umask(lama); }
  } umask;
  auto mode = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  const fs::path data = folder_ / "data";
  auto s = SimpanKode::buka(data.string());
  ASSERT_TRUE(s) << s.error().teks;
  (*s)->tulis({"123456", "a", 100});
  (*s)->tunggu();
  EXPECT_EQ(mode(folder_), 0755) << "parents keep the umask";
  EXPECT_EQ(mode(data), 0700);
  int berkas = 0;
  for (const auto& f : fs::directory_iterator(data)) {
    EXPECT_EQ(mode(f.path()), 0600) << f.path();
    ++berkas;
  }
  EXPECT_GE(berkas, 2) << "the database and its write-ahead log";
  s->reset();

  fs::permissions(data / "kode.sqlite3", fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);
  std::ofstream(data / "kode.sqlite3-journal").close();
  fs::permissions(data / "kode.sqlite3-journal",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  auto lagi = SimpanKode::buka(data.string());
  ASSERT_TRUE(lagi) << lagi.error().teks;
  EXPECT_EQ(mode(data / "kode.sqlite3"), 0600);
  EXPECT_EQ(mode(data / "kode.sqlite3-journal"), 0600);
}

}  // namespace
}  // namespace kavra

// The viewer's upload batch against a scripted host: chunking, progress and result notices,
// folders packed and their temporary archive removed, failures collected, the paste request.
#include "berkas/urus_file_penonton.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include "bantu/berkas_uji.h"
#include "bantu/tunggu_uji.h"
#include "berkas/perintah_file_tuan.h"
#include "berkas/potongan_file.h"
#include "berkas/teks_file.h"
#include "dasar/koneksi.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

class KirimFileUji : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(f_);
    atur_.batasKirim = atur_.batasIsi = atur_.batasAkhir = atur_.batasTempel = 100ms;
    atur_.jedaKemajuan = 1h;
    atur_.sementara = (f_ / "sementara").string();
    // Each test gets a viewer whose send callback is the scripted host `tuan` and whose notice
    // callback appends to kabar_. All four waits are 100ms, so an upload the host never answers
    // fails quickly. The one-hour progress interval keeps progress notices down to the few the
    // first test expects.
    u_ = std::make_unique<UrusFilePenonton>([this](const Json& j) { tuan(j); },
                                            [this](const std::string& t) { kabar_.push_back(t); },
                                            atur_);
  }
  void TearDown() override { fs::remove_all(f_); }

  // The scripted host: answers each command at once, except "file_kirim" of diam.bin.
  void tuan(const Json& j) {
    // mu_ guards the command log and the byte counts, which the test body also reads under the
    // same lock.
    std::lock_guard k(mu_);
    perintah_.push_back(j);
    const std::string t = j.value("t", "");
    const auto id = j.value("id", std::int64_t{0});
    Json balas;
    // diam.bin's "file_kirim" gets no answer, so its upload runs into the 100ms limit and is
    // reported as "komputer itu tidak menjawab". Any other announce resets that id's running total
    // to 0.
    if (t == "file_kirim" && j.value("nama", "") != "diam.bin") {
      terima_[id] = 0;
      balas = {{"jenis", "file_ok"}, {"id", id}, {"terima", 0}, {"path", "/h"}};
    } else if (t == "file_isi") {
      // The running total grows by the decoded chunk size, and "file_ok" echoes it back. The
      // decoded value is dereferenced unchecked, so the viewer's chunks must decode.
      auto b = dariBase64Ketat(j.value("isi", ""));
      terima_[id] += static_cast<std::int64_t>(b->size());
      balas = isiDitolak_ ? Json{{"jenis", "file_galat"}, {"id", id}, {"pesan", "disk penuh"}}
                          : Json{{"jenis", "file_ok"}, {"id", id}, {"terima", terima_[id]}};
    } else if (t == "file_akhir") {
      // The saved size reported is the total of all chunks received for the id.
      balas = {{"jenis", "file_tersimpan"}, {"id", id}, {"ukuran", terima_[id]}};
    } else if (t == "file_tempel") {
      // A refused paste carries kTakAdaTempel, the text the host uses when none of the listed ids
      // is waiting to be pasted.
      balas = tempelDitolak_ ? Json{{"jenis", "file_galat"}, {"id", id}, {"pesan", kTakAdaTempel}}
                             : Json{{"jenis", "file_ditempel"}, {"id", id}};
    }
    // Commands without a scripted answer, such as "file_batal" or diam.bin's announce, get no
    // reply.
    if (!balas.is_null()) u_->teruskan(balas);
  }
  // Returns the "t" of every logged command, in the order sent.
  std::vector<std::string> jenis() {
    std::lock_guard k(mu_);
    std::vector<std::string> v;
    for (auto& j : perintah_) v.push_back(j.value("t", ""));
    return v;
  }

  // The process id in the folder name keeps test processes running at the same time apart.
  fs::path f_ = fs::temp_directory_path() / ("kavra-kirim-" + std::to_string(::getpid()));
  PengaturanBerkas atur_;
  std::mutex mu_;
  std::vector<Json> perintah_;
  std::map<std::int64_t, std::int64_t> terima_;
  bool isiDitolak_ = false, tempelDitolak_ = false;
  std::vector<std::string> kabar_;
  std::unique_ptr<UrusFilePenonton> u_;
};

// Four items: a 1 MiB file, a path that does not exist, a file the host never answers, and a
// folder.
TEST_F(KirimFileUji, UnggahanKelompokMengemasMengumpulkanKegagalanDanMenempel) {
  uji::tulisFile(f_ / "a.bin", uji::acakan(1 << 20));
  uji::tulisFile(f_ / "diam.bin", "lima!");
  uji::buatPohon(f_ / "Docs");
  u_->kirimFiles({(f_ / "a.bin").string(), (f_ / "tidak-ada").string(), (f_ / "diam.bin").string(),
                  (f_ / "Docs").string()});
  std::vector<std::size_t> isi;
  std::vector<Json> kirim, tempel;
  {
    std::lock_guard k(mu_);
    for (auto& j : perintah_) {
      if (j["t"] == "file_isi") isi.push_back(dariBase64Ketat(j.value("isi", ""))->size());
      if (j["t"] == "file_kirim") kirim.push_back(j);
      if (j["t"] == "file_tempel") tempel.push_back(j);
    }
  }
  // 1 << 20 = 1048576 bytes goes out as five chunks of 196608 (983040 bytes) plus one of 65536,
  // which together make the whole file.
  EXPECT_EQ(std::vector<std::size_t>(isi.begin(), isi.begin() + 6),
            (std::vector<std::size_t>{196608, 196608, 196608, 196608, 196608, 65536}));
  // Only three files are announced. The unreadable path never reaches the host.
  ASSERT_EQ(kirim.size(), 3u);
  // Ids start at 1, and a batch upload asks for pasting.
  EXPECT_EQ(kirim[0], (Json{{"t", "file_kirim"},
                            {"id", 1},
                            {"nama", "a.bin"},
                            {"ukuran", 1 << 20},
                            {"tempel", true}}));
  EXPECT_EQ(kirim[2].value("nama", ""), "Docs.zip");
  EXPECT_TRUE(kirim[2].value("folder", false));
  ASSERT_EQ(tempel.size(), 1u);
  // Ids run a.bin 1, diam.bin 2, Docs.zip 3, so the paste request takes id 4. It lists only the
  // two files that were saved.
  EXPECT_EQ(tempel[0], (Json{{"t", "file_tempel"}, {"id", 4}, {"ids", {1, 3}}}));
  // The first progress notice comes after one chunk: 196608 / 1048576 is 18.75%, shown as 18%.
  // Positions count all four items, including the unreadable one. Failures are gathered into one
  // notice at the end.
  EXPECT_EQ(kabar_, (std::vector<std::string>{
                        "Mengirim a.bin (1/4) 18%",
                        "Mengemas folder Docs menjadi .zip…",
                        "Mengirim Docs.zip (4/4) 100%",
                        "2 file terkirim & ditempel di jendela aktif komputer itu",
                        "Tidak terkirim: tidak-ada (tidak terbaca), diam.bin (komputer itu tidak "
                        "menjawab)",
                    }));
  // The Docs.zip archive made in `sementara` is deleted once the batch is over.
  EXPECT_TRUE(fs::is_empty(atur_.sementara)) << "the temporary archive is removed";
}

TEST_F(KirimFileUji, PotonganDitolakMembatalkanDanTempelDitolakDilaporkan) {
  // An empty file sends no "file_isi": the announce is followed directly by "file_akhir".
  uji::tulisFile(f_ / "kosong.txt", "");
  uji::tulisFile(f_ / "isi.txt", "isi");
  tempelDitolak_ = true;
  u_->kirimFiles({(f_ / "kosong.txt").string()});
  EXPECT_EQ(jenis(), (std::vector<std::string>{"file_kirim", "file_akhir", "file_tempel"}));
  EXPECT_EQ(kabar_, (std::vector<std::string>{"File terkirim, tetapi gagal ditempel: " +
                                              std::string(kTakAdaTempel)}));

  // With isiDitolak_ set, the host rejects the first chunk. kirimSatu returns that message and
  // cancels the upload. The size 3 matches isi.txt.
  isiDitolak_ = true;
  auto r = u_->kirimSatu(f_ / "isi.txt", 3, 1, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, "disk penuh");
  EXPECT_EQ(jenis().back(), "file_batal");
}

// A host that offers binary chunks gets the answer, then the data as chunks, never more in
// flight than it offered; an error answer still stops the upload with "file_batal".
TEST_F(KirimFileUji, PotonganBinerMengikutiJendelaTuan) {
  constexpr int kJendela = 3;
  std::vector<std::uint8_t> diterima;
  std::deque<std::int64_t> menunggu;  // chunks not answered yet, by their running totals
  std::size_t potongan = 0, maksTerbang = 0;
  bool tolak = false;
  std::unique_ptr<UrusFilePenonton> u;
  // The fourth constructor argument carries binary chunks. Returning true reports the chunk as
  // sent.
  u = std::make_unique<UrusFilePenonton>(
      [&](const Json& j) {
        std::lock_guard k(mu_);
        perintah_.push_back(j);
        const auto id = j.value("id", std::int64_t{0});
        const std::string t = j.value("t", "");
        // The announce answer offers a window of 3 chunks. Clearing `diterima` lets the second
        // upload start from nothing.
        if (t == "file_kirim") {
          diterima.clear();
          u->teruskan({{"jenis", "file_ok"}, {"id", id}, {"terima", 0}, {"jendela", kJendela}});
        } else if (t == "file_akhir") {
          u->teruskan({{"jenis", "file_tersimpan"}, {"id", id}, {"ukuran", diterima.size()}});
        }
      },
      [](const std::string&) {}, atur_,
      [&](std::span<std::uint8_t> b) {
        std::lock_guard k(mu_);
        auto c = bacaPotongan(b);
        EXPECT_TRUE(c && !c->data.empty());
        EXPECT_EQ(perintah_.back().value("t", ""), "file_biner") << "the answer comes first";
        diterima.insert(diterima.end(), c->data.begin(), c->data.end());
        ++potongan;
        // Running totals queue up so that answers go out in send order, oldest first.
        menunggu.push_back(static_cast<std::int64_t>(diterima.size()));
        maksTerbang = std::max(maksTerbang, menunggu.size());
        // Answers only when the window is full, or for the last, short chunk.
        while (menunggu.size() == kJendela ||
               (c->data.size() < kUkuranPotong && !menunggu.empty())) {
          u->teruskan(
              tolak ? Json{{"jenis", "file_galat"}, {"id", c->id}, {"pesan", "disk penuh"}}
                    : Json{{"jenis", "file_ok"}, {"id", c->id}, {"terima", menunggu.front()}});
          menunggu.pop_front();
        }
        return true;
      });
  // Five full chunks plus 1000 bytes make 6 chunks. Chunks 1–3 are answered when the window fills.
  // Chunks 4 and 5 wait until the short 6th flushes 4, 5 and 6. A peak of 3 shows that the viewer
  // never sent a fourth before an answer came.
  const auto isi = uji::acakan(5 * kUkuranPotong + 1000);
  uji::tulisFile(f_ / "a.bin", isi);
  auto r = u->kirimSatu(f_ / "a.bin", static_cast<std::int64_t>(isi.size()), 1, 1);
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(std::string(diterima.begin(), diterima.end()), isi);
  EXPECT_EQ(potongan, 6u);
  EXPECT_EQ(maksTerbang, std::size_t{kJendela});
  // No "file_isi" appears: once "file_biner" is sent, all data goes over the binary callback.
  EXPECT_EQ(jenis(), (std::vector<std::string>{"file_kirim", "file_biner", "file_akhir"}));

  tolak = true;
  r = u->kirimSatu(f_ / "a.bin", static_cast<std::int64_t>(isi.size()), 1, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, "disk penuh");
  EXPECT_EQ(jenis().back(), "file_batal");
}

// After tutup, an upload the host never answers fails at once. 90ms is below the 100ms limit, so
// no wait took place.
TEST_F(KirimFileUji, AkhirSesiMenghentikanSetiapTunggu) {
  u_->tutup();
  const auto awal = Jam::now();
  uji::tulisFile(f_ / "diam.bin", "x");
  auto r = u_->kirimSatu(f_ / "diam.bin", 1, 1, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, kTidakMenjawab);
  EXPECT_LT(Jam::now() - awal, 90ms) << "no wait after the end";
}

// Only non-empty string "path" values from objects inside a "daftar" array are kept. A path of the
// form in the second case is dropped. A non-array "daftar", or none at all, gives an empty list.
TEST(JalurPapanFile, HanyaMenyimpanJalurYangBisaDiambil) {
  struct Kasus {
    const char* json;
    std::vector<std::string> jalur;
  } kasus[] = {
      {R"({"daftar":[{"path":"/a/b.txt","nama":"b.txt"},{"path":"/c","folder":false}]})",
       {"/a/b.txt", "/c"}},
      {R"({"daftar":[{"path":"/h/.cache/X/RUZIRODIVAR-Tempel/1/p.txt"},{"path":"/d"}]})", {"/d"}},
      {R"({"daftar":[{"path":""},{"path":5},"/e",{"nama":"f"},null,{"path":"/g"}]})", {"/g"}},
      {R"({"daftar":{"path":"/a"}})", {}},
      {R"({"jenis":"papan_file"})", {}},
  };
  for (const auto& k : kasus) EXPECT_EQ(jalurPapanFile(Json::parse(k.json)), k.jalur) << k.json;
}

// A fetch batch against a scripted host that answers each "file_ambil" at once: a missing path,
// and the same unsafe name twice, with a second batch tried while the first runs.
TEST(AmbilSemua, NamaUnikAmanKegagalanTerkumpulSatuKelompokSekaligus) {
  const fs::path f = fs::temp_directory_path() / ("kavra-ambil-" + std::to_string(::getpid()));
  PengaturanBerkas atur;
  atur.batasAmbil = atur.batasAmbilSelesai = 2s;
  atur.unduh = (f / "unduh").string();
  std::vector<std::string> kabar, acks;
  // Stays true only if every nested attempt to start a second batch is accepted.
  bool keduaMulai = true;
  std::unique_ptr<UrusFilePenonton> u;
  u = std::make_unique<UrusFilePenonton>(
      [&](const Json& j) {
        const auto id = j.value("id", std::int64_t{0});
        const std::string t = j.value("t", ""), path = j.value("path", "");
        if (t == "file_ack") acks.push_back(std::to_string(id));
        if (t != "file_ambil") return;
        // The missing path gets an error answer, with no info and no data.
        if (path == "/h/hilang") {
          u->teruskan({{"jenis", "file_galat"}, {"id", id}, {"pesan", kTidakDitemukan}});
          return;
        }
        // This tries a second batch from inside the host callback, while the first batch is still
        // running.
        keduaMulai = keduaMulai && u->mulaiAmbilSemua({"/h/lain"}, nullptr);
        // Both accepted fetches announce the same unsafe name. They are saved as "a_b_.txt" and
        // then "a_b_ (1).txt".
        u->teruskan({{"jenis", "file_info"}, {"id", id}, {"nama", "a:b?.txt"}, {"ukuran", 3}});
        // The content "id1" or "id3" shows which fetch wrote each file.
        const std::string isi = "id" + std::to_string(id);
        auto c =
            susunPotongan(std::uint32_t(id),
                          std::span(reinterpret_cast<const std::uint8_t*>(isi.data()), isi.size()));
        u->potong(c);
        u->potong(susunPotongan(99, c));  // no fetch runs under 99: neither written nor acked
        u->teruskan({{"jenis", "file_habis"}, {"id", id}});
      },
      [&](const std::string& t) { kabar.push_back(t); }, atur);
  std::vector<fs::path> siap;
  // The three paths get ids 1, 2 and 3, and id 2 is the missing one. The ready callback receives
  // only saved files, in order.
  ASSERT_TRUE(u->ambilSemua({"/h/a:b?.txt", "/h/hilang", "/x/a:b?.txt"},
                            [&](const std::vector<fs::path>& v) { siap = v; }));
  const fs::path unduh = atur.unduh;
  EXPECT_EQ(siap, (std::vector<fs::path>{unduh / "a_b_.txt", unduh / "a_b_ (1).txt"}));
  EXPECT_FALSE(keduaMulai) << "a second batch is dropped while one runs";
  EXPECT_EQ(uji::isiPohon(unduh),
            (std::map<std::string, std::string>{{"a_b_.txt", "id1"}, {"a_b_ (1).txt", "id3"}}));
  // Only fetches 1 and 3 are acknowledged. Neither the failed fetch nor the stray id 99 is.
  EXPECT_EQ(acks, (std::vector<std::string>{"1", "3"}));
  // Progress notices carry each file's position in the batch. Failures come last, named by the
  // base name of their path.
  EXPECT_EQ(kabar, (std::vector<std::string>{
                       "Mengambil a_b_.txt (1/3)…",
                       "Mengambil a_b_ (1).txt (3/3)…",
                       "2 file dari komputer itu siap: tekan Ctrl+V di folder tujuan (tersimpan "
                       "di " +
                           unduh.string() + ")",
                       "Gagal mengambil: hilang (file tidak ditemukan)",
                   }));
  // Once the batch is over, the next one may start.
  EXPECT_TRUE(u->ambilSemua({"/h/hilang"}, nullptr));
  u.reset();
  fs::remove_all(f);
}

// A scripted host that answers every "file_ambil" at once with what `isi` gives for the path
// (announced size, bytes sent), for the viewer's bounds.
struct TuanSkrip {
  // Maps a path to its announced size and the bytes actually sent.
  std::map<std::string, std::pair<std::int64_t, std::string>> isi;
  std::vector<std::string> perintah;  // "t id" of every command but the acks
  std::unique_ptr<UrusFilePenonton> u;

  UrusFilePenonton::Kirim kirim() {
    return [this](const Json& j) {
      const auto id = j.value("id", std::int64_t{0});
      const std::string t = j.value("t", "");
      // Acks are left out so that the log shows only the order of fetch and cancel commands.
      if (t != "file_ack") perintah.push_back(t + " " + std::to_string(id));
      if (t != "file_ambil") return;
      // at() throws for a path the test did not script.
      const auto& [ukuran, data] = isi.at(j.value("path", ""));
      u->teruskan({{"jenis", "file_info"},
                   {"id", id},
                   {"nama", fs::path(j.value("path", "")).filename().string()},
                   {"ukuran", ukuran}});
      // The whole content goes as one chunk, whatever its size.
      u->potong(susunPotongan(
          std::uint32_t(id),
          std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size())));
      u->teruskan({{"jenis", "file_habis"}, {"id", id}});
    };
  }
};

// A file stops at its announced size and the session at its quota: the fetch fails, the host is
// told "file_batal", and no partial file stays. What arrives is written 0644.
TEST(AmbilSemua, UkuranDiumumkanDanKuotaMembatasi) {
  const fs::path f = fs::temp_directory_path() / ("kavra-batas-" + std::to_string(::getpid()));
  PengaturanBerkas atur;
  atur.batasAmbil = atur.batasAmbilSelesai = 2s;
  atur.unduh = (f / "unduh").string();
  // The quota is 10 bytes. /h/panjang announces 3 but sends 5, so it fails on size. /h/a's 8 bytes
  // fit. /h/b would bring the total to 8 + 8 = 16 > 10, so it fails on the quota.
  atur.kuotaAmbil = 10;
  std::vector<std::string> kabar;
  TuanSkrip tuan;
  tuan.isi = {{"/h/panjang", {3, "12345"}}, {"/h/a", {8, "aaaaaaaa"}}, {"/h/b", {8, "bbbbbbbb"}}};
  tuan.u = std::make_unique<UrusFilePenonton>(
      tuan.kirim(), [&](const std::string& t) { kabar.push_back(t); }, atur);
  std::vector<fs::path> siap;
  ASSERT_TRUE(tuan.u->ambilSemua({"/h/panjang", "/h/a", "/h/b"},
                                 [&](const std::vector<fs::path>& v) { siap = v; }));
  const fs::path unduh = atur.unduh;
  EXPECT_EQ(siap, std::vector<fs::path>{unduh / "a"});
  EXPECT_EQ(uji::isiPohon(unduh), (std::map<std::string, std::string>{{"a", "aaaaaaaa"}}));
  struct stat st {};
  ASSERT_EQ(::stat((unduh / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u) << "no execute bits";
  // Each failed fetch is followed by "file_batal" for its id. The saved one is not.
  EXPECT_EQ(tuan.perintah, (std::vector<std::string>{"file_ambil 1", "file_batal 1", "file_ambil 2",
                                                     "file_ambil 3", "file_batal 3"}));
  EXPECT_EQ(kabar.back(),
            "Gagal mengambil: panjang (isi file melebihi ukuran yang diumumkan), b "
            "(batas unduhan sesi ini (1 MB) terlampaui)");
  tuan.u.reset();
  fs::remove_all(f);
}

// A copied batch larger than the setting waits for the user's click; a smaller one starts.
TEST(AmbilSemua, KelompokBesarMenungguKlik) {
  const fs::path f = fs::temp_directory_path() / ("kavra-tanya-" + std::to_string(::getpid()));
  PengaturanBerkas atur;
  atur.unduh = (f / "unduh").string();
  // Offers larger than 4 bytes wait for a click: 5 << 20 and 5 both wait, and 4 starts at once.
  atur.batasTanyaAmbil = 4;
  std::vector<std::string> kabar;
  TuanSkrip tuan;
  tuan.isi = {{"/h/a", {3, "abc"}}, {"/h/b", {2, "bc"}}};
  tuan.u = std::make_unique<UrusFilePenonton>(
      tuan.kirim(), [&](const std::string& t) { kabar.push_back(t); }, atur);
  // The ready lists arrive through a queue with room for 4. The test waits on it with a timeout.
  Antrian<std::vector<fs::path>> siap(4);
  auto ke = [&](const std::vector<fs::path>& v) { (void)siap.taruh(v); };
  EXPECT_FALSE(tuan.u->tawarkanAmbil({"/h/a", "/h/b"}, 5 << 20, ke));
  EXPECT_FALSE(tuan.u->tawarkanAmbil({"/h/a", "/h/b"}, 5, ke)) << "the newer offer replaces it";
  EXPECT_TRUE(tuan.perintah.empty()) << "nothing is fetched before the click";
  EXPECT_EQ(tuan.u->tawaran(), "Ambil 2 file (1 MB) dari komputer itu?");
  EXPECT_EQ(kabar.back(), tuan.u->tawaran());
  // Accepting starts the stored offer and clears its text.
  EXPECT_TRUE(tuan.u->terimaTawaran());
  EXPECT_EQ(tuan.u->tawaran(), "");
  EXPECT_EQ(siap.ambil(5s)->size(), 2u);
  EXPECT_FALSE(tuan.u->terimaTawaran()) << "nothing waits any more";
  // Retried until accepted, since the previous batch may still be finishing, and an offer made
  // meanwhile would not start.
  ASSERT_TRUE(tungguSampai([&] { return tuan.u->tawarkanAmbil({"/h/a"}, 4, ke); }));
  EXPECT_EQ(siap.ambil(5s)->size(), 1u);
  tuan.u.reset();
  fs::remove_all(f);
}

// Only absolute paths inside the download folder, without control characters, reach the
// clipboard.
TEST(JalurSiapAman, HanyaJalurMutlakDiFolderUnduhan) {
  const fs::path u = "/home/x/Unduhan/Vevize Kavra";
  // Dropped: a name with a newline, relative paths, a ".." escape, the folder itself, a path
  // outside it, a sibling folder whose name only starts like it, and a name with the escaped bytes
  // shown. The "." segment is normalised, so u / "c" is kept.
  const std::vector<fs::path> masuk = {u / "a.txt",
                                       u / "Proyek",
                                       u / "a\n.kunci",
                                       ".kunci",
                                       "a",
                                       u / ".." / "rahasia",
                                       u,
                                       "/home/x/.kunci",
                                       "/home/x/Unduhan/Vevize Kavra2/a",
                                       u / "b\xe2\x80\xae.txt",
                                       u / "." / "c"};
  EXPECT_EQ(jalurSiapAman(masuk, u), (std::vector<fs::path>{u / "a.txt", u / "Proyek", u / "c"}));
}

}  // namespace
}  // namespace kavra

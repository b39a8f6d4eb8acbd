// The host file service over a real byte stream: uploads with their limits and faults, pastes,
// fetches with their window, cancels and the session's end.
#include "berkas/urus_file_tuan.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bantu/berkas_uji.h"
#include "bantu/tunggu_uji.h"
#include "berkas/fd_lokal.h"
#include "berkas/pekerja_file.h"
#include "berkas/perintah_file_tuan.h"
#include "berkas/potongan_file.h"
#include "berkas/teks_file.h"
#include "berkas/zip_folder.h"
#include "jaringan/pasangan_soket.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/papan_uji.h"
#include "platform/uji/platform_uji.h"
#include "protokol/pembaca.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// Each test gets a fresh service for session 42, writing through one end of a socket pair while
// the test reads its replies from the other end, all inside a per-process temporary folder.
class UrusFileUji : public ::testing::Test {
 protected:
  // The Desktop and paste area are placed under the test folder, so every file the service makes
  // can be inspected and removed with that folder.
  void SetUp() override {
    fs::create_directories(f_);
    atur_.desktop = (f_ / "Meja Kerja").string();
    atur_.areaTempel = (f_ / "cache" / "RuzirOdivar-tempel").string();
    // A one-second acknowledgement limit lets the fetch-timeout case finish quickly instead of
    // waiting for a longer limit.
    atur_.batasAck = 1s;
    PasanganSoket s;
    // The reading end is kept so each read can be given its own deadline.
    ujung_ = s.b;
    baca_ = std::make_unique<Pembaca>(s.b);
    // The test's folder stands for what the host's clipboard offered.
    bagi_->catat(f_.string());
    penulis_ = std::make_shared<Penulis>(s.a);
    // Session id 42 is the id that berikut() expects on every message read back.
    u_ = std::make_unique<UrusFileTuan>(penulis_, 42, atur_, bagi_);
  }
  void TearDown() override {
    // The service is destroyed before the folder is removed, so its tutup() can delete partial
    // uploads and join fetch tasks while their files still exist.
    u_.reset();
    fs::remove_all(f_);
  }

  // A command must be accepted with true; a false return means the text was left for the broker,
  // which these tests treat as a failure.
  void perintah(const Json& j) { ASSERT_TRUE(u_->tangani(j.dump())) << j; }
  // The next message from the service, or an empty kind after `batas`.
  Pesan berikut(std::chrono::milliseconds batas = 5s) {
    // The deadline is set before every read, so a message that never comes yields an empty kind
    // after `batas` instead of blocking the test.
    ujung_->aturBatasBaca(Jam::now() + batas);
    auto p = baca_->Baca();
    if (!p) return {};
    // Every message from the service carries the session id given at construction.
    EXPECT_EQ(p->ID, 42u);
    return *p;
  }
  Json jawab() {
    auto p = berikut();
    EXPECT_EQ(p.Jenis, "remote_teks");
    // A non-text message yields a null JSON value rather than a parse error, so the caller's
    // comparison fails cleanly.
    return p.Jenis == "remote_teks" ? Json::parse(p.Teks) : Json();
  }
  // Runs a complete upload (offer, data chunks, end) and returns the final reply, checking each
  // intermediate "file_ok" along the way.
  Json kirimFileTuan(std::int64_t id, const std::string& nama, const std::string& isi,
                     bool tempel = false) {
    perintah({{"t", "file_kirim"},
              {"id", id},
              {"nama", nama},
              {"ukuran", isi.size()},
              {"tempel", tempel}});
    Json ok = jawab();
    EXPECT_EQ(ok.value("jenis", ""), "file_ok") << ok;
    // The data is cut into kUkuranPotong pieces, and each reply must report the running total,
    // e.g. 196608, then 393216, then 500000 for a 500000-byte upload. Empty content skips the
    // loop, so only the offer and the end are sent.
    for (std::size_t i = 0; i < isi.size(); i += kUkuranPotong) {
      const auto bagian = std::string_view(isi).substr(i, kUkuranPotong);
      perintah({{"t", "file_isi"},
                {"id", id},
                {"isi", keBase64(std::span(reinterpret_cast<const std::uint8_t*>(bagian.data()),
                                           bagian.size()))}});
      EXPECT_EQ(jawab(), (Json{{"jenis", "file_ok"}, {"id", id}, {"terima", i + bagian.size()}}));
    }
    perintah({{"t", "file_akhir"}, {"id", id}});
    return jawab();
  }
  std::string baca(const fs::path& p) {
    std::ifstream i(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
  }

  // The process id in the folder name keeps test processes running at the same time from sharing a
  // folder.
  fs::path f_ = fs::temp_directory_path() / ("kavra-urus-" + std::to_string(::getpid()));
  PengaturanBerkas atur_;
  std::shared_ptr<Koneksi> ujung_;
  std::unique_ptr<Pembaca> baca_;
  std::shared_ptr<BagiPapan> bagi_ = std::make_shared<BagiPapan>();
  std::shared_ptr<Penulis> penulis_;
  std::unique_ptr<UrusFileTuan> u_;
};

// Names are reduced to a bare file name on the Desktop, and a clash gets the next free " (n)"
// suffix, so an existing file is never overwritten.
TEST_F(UrusFileUji, UnggahanMendaratDiDesktopTanpaMenggantiApaPun) {
  const fs::path meja = atur_.desktop;
  uji::tulisFile(meja / "a.txt", "lama");
  std::string isi(500000, 'x');
  // The i % 251 pattern makes any reordered or repeated chunk visible; 500000 bytes arrive as
  // 196608 + 196608 + 106784.
  for (std::size_t i = 0; i < isi.size(); ++i) isi[i] = static_cast<char>(i % 251);
  // "../../a.txt" cannot climb out of the Desktop; it lands beside the existing a.txt as "a
  // (1).txt".
  EXPECT_EQ(kirimFileTuan(1, "../../a.txt", isi), (Json{{"jenis", "file_tersimpan"},
                                                        {"id", 1},
                                                        {"path", (meja / "a (1).txt").string()},
                                                        {"ukuran", 500000},
                                                        {"tempel", false}}));
  // A backslash-separated climb is treated the same way and takes the next suffix, "a (2).txt".
  EXPECT_EQ(kirimFileTuan(2, "..\\a.txt", "").value("path", ""), (meja / "a (2).txt").string());
  EXPECT_EQ(baca(meja / "a.txt"), "lama");
  EXPECT_EQ(baca(meja / "a (1).txt"), isi);
  EXPECT_EQ(baca(meja / "a (2).txt"), "");
  // An empty name falls back to "file".
  EXPECT_EQ(kirimFileTuan(3, "", "z").value("path", ""), (meja / "file").string());

  perintah({{"t", "file_desktop"}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_desktop"}, {"path", meja.string()}}));
}

// Each faulty command ends only the upload it names; other uploads and the service keep working.
TEST_F(UrusFileUji, PerintahBurukHanyaMengakhiriTransfernyaSendiri) {
  const fs::path meja = atur_.desktop;
  // Over the limit: refused before anything is made.
  perintah({{"t", "file_kirim"}, {"id", 1}, {"nama", "besar"}, {"ukuran", kMaksUnggah + 1}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", 1}, {"pesan", kFileTerlaluBesar}}));
  EXPECT_FALSE(fs::exists(meja));
  // Exactly kMaksUnggah is accepted, so the limit is inclusive.
  perintah({{"t", "file_kirim"}, {"id", 2}, {"nama", "pas"}, {"ukuran", kMaksUnggah}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_ok");
  // A second upload runs beside the damaged ones and is unharmed.
  perintah({{"t", "file_kirim"}, {"id", 3}, {"nama", "baik"}, {"ukuran", 2}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_ok");

  // Cases: data for an id with no upload, a chunk one byte over kUkuranPotong, and an unknown kind
  // that still begins with "file_", which the service itself answers.
  const std::pair<Json, const char*> kasus[] = {
      {{{"t", "file_isi"}, {"id", 99}, {"isi", "eA=="}}, kKirimTakDikenal},
      {{{"t", "file_isi"},
        {"id", 2},
        {"isi", keBase64(std::vector<std::uint8_t>(kUkuranPotong + 1))}},
       kPotongTerlaluBesar},
      {{{"t", "file_bogus"}, {"id", 5}}, kPerintahTakDikenal},
  };
  for (const auto& [j, teks] : kasus) {
    perintah(j);
    EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", j["id"]}, {"pesan", teks}})) << j;
  }
  // The oversized chunk ended upload 2 and deleted its partial file.
  EXPECT_FALSE(fs::exists(meja / "pas")) << "the damaged upload's partial file is deleted";
  // After that, upload 2 is unknown: later data for it is refused as kKirimTakDikenal.
  perintah({{"t", "file_isi"}, {"id", 2}, {"isi", "eA=="}});
  EXPECT_EQ(jawab().value("pesan", ""), kKirimTakDikenal);

  // More than announced, and bad Base64, each end their upload.
  perintah({{"t", "file_kirim"}, {"id", 4}, {"nama", "kecil"}, {"ukuran", 1}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_ok");
  // A chunk larger than the one announced byte ends upload 4, and its file is deleted.
  perintah({{"t", "file_isi"}, {"id", 4}, {"isi", "eHg="}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", 4}, {"pesan", kMelebihiUkuran}}));
  EXPECT_FALSE(fs::exists(meja / "kecil"));
  // Base64 with a space in it is answered kPotongRusak and ends upload 3. Raw text is used because
  // a JSON builder would not produce this record.
  EXPECT_TRUE(u_->tangani(R"({"t":"file_isi","id":3,"isi":"e A=="})"));
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", 3}, {"pesan", kPotongRusak}}));
  EXPECT_FALSE(fs::exists(meja / "baik"));

  // Records that do not decode, and kinds outside the service, are the broker's to answer.
  EXPECT_FALSE(u_->tangani(R"({"t":"file_isi","id":77,"isi":"!!"})"));
  EXPECT_FALSE(u_->tangani(R"({"t":"folder_cek","id":8})"));
  EXPECT_FALSE(u_->tangani("bukan json"));
  // Endings for ids without a transfer are silent.
  perintah({{"t", "file_akhir"}, {"id", 50}});
  perintah({{"t", "file_batal"}, {"id", 51}});
  perintah({{"t", "file_ack"}, {"id", 52}});
  EXPECT_EQ(berikut(100ms).Jenis, "");
  // Every upload in this test failed, so nothing remains on the Desktop.
  EXPECT_TRUE(fs::is_empty(meja));
}

// Binary chunks: offered in "file_ok", taken only once the viewer answered, written in order and
// answered per chunk; a damaged chunk ends only its own upload with the same texts as "file_isi".
TEST_F(UrusFileUji, PotonganBinerHanyaSetelahDisetujui) {
  const fs::path meja = atur_.desktop;
  // Sends one binary chunk: a 5-byte head (the tag byte plus a 32-bit id) followed by the data.
  auto potong = [&](std::uint32_t id, std::string_view isi) {
    u_->tanganiPotongan(susunPotongan(
        id, std::span(reinterpret_cast<const std::uint8_t*>(isi.data()), isi.size())));
  };
  auto galat = [](std::int64_t id, const char* pesan) {
    return Json{{"jenis", "file_galat"}, {"id", id}, {"pesan", pesan}};
  };
  std::string isi(300000, 'x');
  for (std::size_t i = 0; i < isi.size(); ++i) isi[i] = static_cast<char>(i % 253);
  perintah({{"t", "file_kirim"}, {"id", 7}, {"nama", "b.bin"}, {"ukuran", isi.size()}});
  // A host that offers binary chunks adds a "jendela" window to its "file_ok".
  EXPECT_EQ(jawab().value("jendela", 0), kJendelaUnggah);
  // Not agreed yet: refused, the upload stays open.
  potong(7, "zz");
  EXPECT_EQ(jawab(), galat(7, kKirimTakDikenal));
  // "file_biner" gets no reply of its own; the next message read is the first chunk's "file_ok".
  perintah({{"t", "file_biner"}, {"id", 7}});
  // 300000 bytes are split into 196608 and 103392, so the two replies report 196608 and then
  // 300000.
  potong(7, std::string_view(isi).substr(0, kUkuranPotong));
  potong(7, std::string_view(isi).substr(kUkuranPotong));
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_ok"}, {"id", 7}, {"terima", kUkuranPotong}}));
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_ok"}, {"id", 7}, {"terima", isi.size()}}));
  perintah({{"t", "file_akhir"}, {"id", 7}});
  EXPECT_EQ(jawab().value("ukuran", 0u), isi.size());
  EXPECT_EQ(baca(meja / "b.bin"), isi);

  // Each damaged chunk ends its own upload (its partial file goes); a head too short to name
  // one is dropped without an answer.
  struct Kasus {
    std::vector<std::uint8_t> payload;
    const char* pesan;
  };
  const std::string terlaluBesar(kUkuranPotong + 1, 'b');
  // Cases: 3 bytes where 2 were announced, an empty chunk, a chunk one byte over kUkuranPotong,
  // and a chunk for an unknown id 99.
  const Kasus kasus[] = {
      {susunPotongan(8, std::vector<std::uint8_t>{'a', 'b', 'c'}), kMelebihiUkuran},
      {susunPotongan(8, {}), kPotongKosong},
      {susunPotongan(8, std::vector<std::uint8_t>(terlaluBesar.begin(), terlaluBesar.end())),
       kPotongTerlaluBesar},
      {susunPotongan(99, std::vector<std::uint8_t>{'a'}), kKirimTakDikenal},
  };
  for (const auto& k : kasus) {
    perintah({{"t", "file_kirim"}, {"id", 8}, {"nama", "rusak"}, {"ukuran", 2}});
    EXPECT_EQ(jawab().value("jenis", ""), "file_ok");
    perintah({{"t", "file_biner"}, {"id", 8}});
    // This three-byte payload is shorter than the 5-byte head and is dropped without a reply, so
    // the next reply read belongs to k.payload.
    u_->tanganiPotongan(std::vector<std::uint8_t>{kTandaPotong, 8, 0});
    u_->tanganiPotongan(k.payload);
    // The expected id comes from the payload itself, so it is 99 in the unknown-id case and 8
    // otherwise.
    const auto id = bacaPotongan(k.payload)->id;
    EXPECT_EQ(jawab(), galat(id, k.pesan)) << k.pesan;
    // Only a fault on upload 8 ends it; the unknown-id case leaves upload 8 open.
    if (id == 8) {
      EXPECT_FALSE(fs::exists(meja / "rusak")) << k.pesan;
      potong(8, "a");
      EXPECT_EQ(jawab(), galat(8, kKirimTakDikenal)) << "the upload is over";
    }
    // This cancel clears upload 8 when it is still open (the id 99 case); for the others it
    // targets an ended upload and is silent, so each round can reuse id 8.
    perintah({{"t", "file_batal"}, {"id", 8}});
  }

  // A host that does not offer takes no answer and no chunk; its viewers send "file_isi".
  atur_.tawarBiner = false;
  u_ = std::make_unique<UrusFileTuan>(penulis_, 42, atur_, bagi_);
  perintah({{"t", "file_kirim"}, {"id", 9}, {"nama", "c"}, {"ukuran", 1}});
  EXPECT_FALSE(jawab().contains("jendela"));
  perintah({{"t", "file_biner"}, {"id", 9}});
  potong(9, "c");
  EXPECT_EQ(jawab(), galat(9, kKirimTakDikenal));
}

// A cancel deletes that upload's partial file, and tutup() deletes the rest.
TEST_F(UrusFileUji, BatalDanAkhirSesiMenghapusFileSetengahJadi) {
  const fs::path meja = atur_.desktop;
  for (int id : {1, 2}) {
    perintah({{"t", "file_kirim"}, {"id", id}, {"nama", "sebagian"}, {"ukuran", 10}});
    EXPECT_EQ(jawab().value("jenis", ""), "file_ok");
    // Three bytes of the announced ten, as "terima" 3 confirms, leave each upload unfinished.
    perintah({{"t", "file_isi"}, {"id", id}, {"isi", "eHh4"}});
    EXPECT_EQ(jawab().value("terima", 0), 3);
  }
  EXPECT_EQ(uji::isiPohon(meja).size(), 2u);
  perintah({{"t", "file_batal"}, {"id", 1}});
  EXPECT_EQ(uji::isiPohon(meja).size(), 1u);
  u_->tutup();
  EXPECT_TRUE(fs::is_empty(meja));
}

// A write that fails (here: over the file size limit, as a full disk would) deletes the partial
// file, keeps the file of the same name that was there, and forgets the upload.
TEST_F(UrusFileUji, TulisGagalTidakMenghilangkanYangSudahAda) {
  const fs::path meja = atur_.desktop;
  // The existing "penuh.bin" pushes the upload to "penuh (1).bin", so the failed write can be
  // shown to leave the original untouched.
  uji::tulisFile(meja / "penuh.bin", "lama");
  perintah({{"t", "file_kirim"}, {"id", 1}, {"nama", "penuh.bin"}, {"ukuran", kUkuranPotong}});
  EXPECT_EQ(jawab().value("path", ""), (meja / "penuh (1).bin").string());
  // SIGXFSZ is ignored so that writing past RLIMIT_FSIZE makes the write fail with an error
  // instead of ending the test process.
  auto* lama = ::signal(SIGXFSZ, SIG_IGN);
  rlimit batas{}, sebelum{};
  ::getrlimit(RLIMIT_FSIZE, &sebelum);
  // A 65536-byte limit is below the 196608-byte chunk, so writing the chunk fails partway.
  batas.rlim_cur = 65536;
  batas.rlim_max = sebelum.rlim_max;
  ::setrlimit(RLIMIT_FSIZE, &batas);
  perintah({{"t", "file_isi"},
            {"id", 1},
            {"isi", keBase64(std::vector<std::uint8_t>(kUkuranPotong, 7))}});
  ::setrlimit(RLIMIT_FSIZE, &sebelum);
  ::signal(SIGXFSZ, lama);
  // The limits are restored before the reply is read; the failed write answers kGagalTulisFile.
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", 1}, {"pesan", kGagalTulisFile}}));
  EXPECT_EQ(uji::isiPohon(meja), (std::map<std::string, std::string>{{"penuh.bin", "lama"}}));
  perintah({{"t", "file_akhir"}, {"id", 1}});
  // The failed upload is forgotten, so its "file_akhir" is silent.
  EXPECT_EQ(berikut(100ms).Jenis, "") << "the upload is forgotten";
}

// Only uploads sent with "tempel" are remembered for pasting, and a paste uses them up.
TEST_F(UrusFileUji, TempelHanyaMengambilUnggahanYangDiingat) {
  auto plat = std::make_shared<PlatformUji>();
  auto papan = std::make_shared<PapanUji>();
  // The test platform and clipboard stand in for the real ones, and the pause before pasting is
  // set to zero.
  pasangPlatform(plat);
  pasangPapan(papan);
  PengaturanSuntik s;
  s.jedaTempel = 0us;
  aturPengaturanSuntik(s);

  // Upload 4 goes to the Desktop and is not pasteable. Uploads 5 and 6 share a name but each gets
  // its own folder under the paste area, so both keep "sama.txt".
  const Json a = kirimFileTuan(4, "sama.txt", "satu", false);
  const Json b = kirimFileTuan(5, "sama.txt", "dua", true);
  const Json c = kirimFileTuan(6, "sama.txt", "tiga", true);
  EXPECT_EQ(fs::path(b.value("path", "")).filename(), "sama.txt");
  EXPECT_EQ(fs::path(c.value("path", "")).filename(), "sama.txt");
  EXPECT_NE(fs::path(b.value("path", "")).parent_path(),
            fs::path(c.value("path", "")).parent_path());
  EXPECT_EQ(fs::path(b.value("path", "")).parent_path().parent_path(), fs::path(atur_.areaTempel));

  // The id list holds a Desktop upload (4), a duplicate (5) and an unknown id (99); the clipboard
  // gets b and c once each, in order.
  perintah({{"t", "file_tempel"}, {"id", 7}, {"ids", {4, 5, 5, 99, 6}}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_ditempel"}, {"id", 7}}));
  EXPECT_EQ(papan->fileBaca(), (std::vector<fs::path>{b.value("path", ""), c.value("path", "")}));
  // The test platform records two entries here, which the message reads as one Control+V.
  EXPECT_EQ(plat->catatanTeks().size(), 2u) << "one Control+V";
  // Uploads 5 and 6 were used by the first paste, so nothing is left to paste.
  perintah({{"t", "file_tempel"}, {"id", 8}, {"ids", {5, 6}}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", 8}, {"pesan", kTakAdaTempel}}));

  // The injected platform and settings are cleared so later tests run without them.
  aturPengaturanSuntik({});
  pasangPapan(nullptr);
  pasangPlatform(nullptr);
  (void)a;
}

TEST_F(UrusFileUji, UnggahanFolderDibongkarDiSampingDanYangJahatTidakMeninggalkanApaPun) {
  uji::buatPohon(f_ / "asal" / "Docs");
  std::string zip;
  // The folder is zipped into memory through the writer callback, which must return success for
  // each block.
  ASSERT_TRUE(tulisZipFolder(f_ / "asal" / "Docs", [&](std::span<const std::uint8_t> b) {
    zip.append(reinterpret_cast<const char*>(b.data()), b.size());
    return Hasil<void>{};
  }));
  // An existing "Docs" on the Desktop makes the unpacked folder land as "Docs (1)", named from
  // "Docs.zip" without ".zip".
  fs::create_directories(fs::path(atur_.desktop) / "Docs");  // an existing folder stays as it is
  perintah({{"t", "file_kirim"},
            {"id", 1},
            {"nama", "Docs.zip"},
            {"ukuran", zip.size()},
            {"folder", true}});
  ASSERT_EQ(jawab().value("jenis", ""), "file_ok");
  perintah({{"t", "file_isi"},
            {"id", 1},
            {"isi",
             keBase64(std::span(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()))}});
  ASSERT_EQ(jawab().value("jenis", ""), "file_ok");
  perintah({{"t", "file_akhir"}, {"id", 1}});
  const Json j = jawab();
  EXPECT_EQ(j.value("path", ""), (fs::path(atur_.desktop) / "Docs (1)").string()) << j;
  EXPECT_EQ(uji::isiPohon(fs::path(atur_.desktop) / "Docs (1)"),
            uji::isiPohon(f_ / "asal" / "Docs"));
  // The folder that already existed is left empty, as it was created.
  EXPECT_TRUE(fs::is_empty(fs::path(atur_.desktop) / "Docs"));

  // An archive whose entry climbs out: refused, and neither it nor anything of it stays.
  fs::remove_all(atur_.desktop);
  // The archive holds an entry whose path climbs out of the target folder.
  uji::buatZip(f_ / "jahat.zip", {{"x/", "", ""}, {"x/../../x", "keluar", ""}});
  const std::string jahat = baca(f_ / "jahat.zip");
  perintah({{"t", "file_kirim"},
            {"id", 2},
            {"nama", "x.zip"},
            {"ukuran", jahat.size()},
            {"folder", true}});
  ASSERT_EQ(jawab().value("jenis", ""), "file_ok");
  perintah({{"t", "file_isi"},
            {"id", 2},
            {"isi", keBase64(std::span(reinterpret_cast<const std::uint8_t*>(jahat.data()),
                                       jahat.size()))}});
  ASSERT_EQ(jawab().value("jenis", ""), "file_ok");
  perintah({{"t", "file_akhir"}, {"id", 2}});
  const Json g = jawab();
  // The whole folder upload is refused with an error starting with kFolderGagalBuka and containing
  // "tidak aman".
  EXPECT_EQ(g.value("jenis", ""), "file_galat");
  EXPECT_TRUE(g.value("pesan", "").starts_with(kFolderGagalBuka)) << g;
  EXPECT_NE(g.value("pesan", "").find("tidak aman"), std::string::npos) << g;
  EXPECT_TRUE(fs::is_empty(atur_.desktop));
  // Nothing was written beside the Desktop either, where the climbing entry would have led.
  EXPECT_FALSE(fs::exists(fs::path(atur_.desktop).parent_path() / "x"));
}

// A fetch sends at most four chunks before an acknowledgement arrives; five chunks need one early
// ack and four more before "file_habis".
TEST_F(UrusFileUji, AmbilMenjagaEmpatPotonganDalamPerjalanan) {
  std::string isi(5 * kUkuranPotong, '\0');
  // The i*13 % 256 pattern makes any reordered chunk show up in the final comparison.
  for (std::size_t i = 0; i < isi.size(); ++i) isi[i] = static_cast<char>(i * 13 % 256);
  uji::tulisFile(f_ / "lima.bin", isi);
  perintah({{"t", "file_ambil"}, {"id", 9}, {"path", (f_ / "lima.bin").string()}});
  EXPECT_EQ(
      jawab(),
      (Json{{"jenis", "file_info"}, {"id", 9}, {"nama", "lima.bin"}, {"ukuran", isi.size()}}));
  std::string terima;
  for (int i = 0; i < 4; ++i) {
    auto p = berikut();
    ASSERT_EQ(p.Jenis, "remote_layar");
    auto c = bacaPotongan(p.Bin.span());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, 9u);
    EXPECT_EQ(c->data.size(), kUkuranPotong);
    terima.append(reinterpret_cast<const char*>(c->data.data()), c->data.size());
  }
  // After four chunks the sender waits, so nothing arrives within 100 ms.
  EXPECT_EQ(berikut(100ms).Jenis, "") << "a fifth chunk waits for an acknowledgement";
  perintah({{"t", "file_ack"}, {"id", 9}});
  auto p = berikut();
  ASSERT_EQ(p.Jenis, "remote_layar");
  // The first 5 bytes are the chunk head (tag and id), and the rest is data.
  terima.append(reinterpret_cast<const char*>(p.Bin.data()) + 5, p.Bin.size() - 5);
  // The fifth chunk fills the window again; the end comes once the viewer catches up.
  EXPECT_EQ(berikut(100ms).Jenis, "");
  // The end is sent only after all five chunks are acknowledged: one earlier ack plus these four.
  for (int i = 0; i < 4; ++i) perintah({{"t", "file_ack"}, {"id", 9}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_habis"}, {"id", 9}}));
  EXPECT_EQ(terima, isi);
}

TEST_F(UrusFileUji, AkhirPengambilan) {
  uji::tulisFile(f_ / "kosong", "");
  uji::tulisFile(f_ / "sisa.bin", std::string(500000, 'k'));
  uji::tulisFile(f_ / "besar.bin", std::string(6 * kUkuranPotong, 'b'));
  // Missing path; empty file; 500000 bytes as 196608 + 196608 + 106784.
  perintah({{"t", "file_ambil"}, {"id", 1}, {"path", (f_ / "tidak-ada").string()}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", 1}, {"pesan", kTidakDitemukan}}));
  perintah({{"t", "file_ambil"}, {"id", 2}, {"path", (f_ / "kosong").string()}});
  // An empty file gets "file_info" with size 0 and then "file_habis", with no chunk between them.
  EXPECT_EQ(jawab().value("ukuran", -1), 0);
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_habis"}, {"id", 2}}));
  perintah({{"t", "file_ambil"}, {"id", 3}, {"path", (f_ / "sisa.bin").string()}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_info");
  // The three chunks fit inside the four-chunk window, so they arrive without any acknowledgement;
  // 500000 - 2*196608 = 106784.
  for (std::size_t n : {kUkuranPotong, kUkuranPotong, std::size_t{106784}}) {
    // Each binary message is the data plus the 5-byte head.
    EXPECT_EQ(berikut().Bin.size(), n + 5);
  }
  EXPECT_EQ(jawab().value("jenis", ""), "file_habis");

  // No acknowledgement within the limit; then a cancel while the window is full.
  perintah({{"t", "file_ambil"}, {"id", 4}, {"path", (f_ / "besar.bin").string()}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_info");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(berikut().Jenis, "remote_layar");
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"},
                           {"id", 4},
                           {"pesan", std::string(kGagalMengirim) + kTidakMenjawabPeremote}}));
  perintah({{"t", "file_ambil"}, {"id", 5}, {"path", (f_ / "besar.bin").string()}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_info");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(berikut().Jenis, "remote_layar");
  // A cancel wakes the sender while the window is full, and it ends with kDibatalkan.
  perintah({{"t", "file_batal"}, {"id", 5}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"},
                           {"id", 5},
                           {"pesan", std::string(kGagalMengirim) + kDibatalkan}}));
  // The session's end stops a running folder fetch the same way.
  uji::buatPohon(f_ / "folder");
  // Random bytes hardly compress, so the archive stays over several chunks and the fetch is still
  // running when tutup() is called.
  uji::tulisFile(f_ / "folder" / "acak.bin", uji::acakan(6 * kUkuranPotong));
  perintah({{"t", "file_ambil"}, {"id", 6}, {"path", (f_ / "folder").string()}});
  // A folder is sent as "<name>.zip" with size 0 and "folder" set, since the archive is built
  // while it is sent.
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_info"},
                           {"id", 6},
                           {"nama", "folder.zip"},
                           {"ukuran", 0},
                           {"folder", true}}));
  EXPECT_EQ(berikut().Jenis, "remote_layar");
  u_->tutup();
  Json akhir;
  // Chunks already in flight are skipped until the text reply that ends the fetch.
  while (akhir.is_null()) {
    auto q = berikut();
    ASSERT_FALSE(q.Jenis.empty());
    if (q.Jenis == "remote_teks") akhir = Json::parse(q.Teks);
  }
  EXPECT_EQ(akhir, (Json{{"jenis", "file_galat"},
                         {"id", 6},
                         {"pesan", std::string(kGagalMengirimFolder) + kDibatalkan}}));
}

// Only what the host's clipboard offered can be fetched, and inside an offered folder nothing
// that leads out of it.
TEST_F(UrusFileUji, AmbilHanyaYangDibagikan) {
  // The secret file sits beside the shared items, and the symlink inside the shared folder points
  // at it.
  uji::tulisFile(f_ / "rahasia.txt", "rahasia");
  uji::tulisFile(f_ / "dibagi" / "isi.txt", "isi");
  uji::tulisFile(f_ / "satu.txt", "satu");
  fs::create_symlink(f_ / "rahasia.txt", f_ / "dibagi" / "tautan");
  auto bagi = std::make_shared<BagiPapan>();
  // This service shares only the "dibagi" folder and "satu.txt" from a clipboard notice, not the
  // whole test folder.
  bagi->catatPemberitahuan(Json{{"jenis", "papan_file"},
                                {"daftar",
                                 {{{"path", (f_ / "dibagi").string()}, {"nama", "dibagi.zip"}},
                                  {{"path", (f_ / "satu.txt").string()}}}}}
                               .dump());
  // The service is rebuilt with this notice's sharing, replacing the one from SetUp.
  u_ = std::make_unique<UrusFileTuan>(penulis_, 42, atur_, bagi);
  // Refused: an unshared file, a ".." path out of the shared folder, a symlink leading out of it,
  // and a relative path. A missing path inside the shared folder is reported not found rather than
  // not offered.
  const std::pair<std::string, const char*> tolak[] = {
      {(f_ / "rahasia.txt").string(), kTidakDitawarkan},
      {(f_ / "dibagi" / ".." / "rahasia.txt").string(), kTidakDitawarkan},
      {(f_ / "dibagi" / "tautan").string(), kTidakDitawarkan},
      {"dibagi/isi.txt", kTidakDitawarkan},
      {(f_ / "dibagi" / "hilang").string(), kTidakDitemukan},
  };
  std::int64_t id = 1;
  for (const auto& [path, teks] : tolak) {
    perintah({{"t", "file_ambil"}, {"id", id}, {"path", path}});
    EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", id}, {"pesan", teks}})) << path;
    ++id;
  }
  // A shared file, a file inside the shared folder, and the folder itself are all sent through to
  // "file_habis".
  for (const fs::path& p : {f_ / "satu.txt", f_ / "dibagi" / "isi.txt", f_ / "dibagi"}) {
    perintah({{"t", "file_ambil"}, {"id", id}, {"path", p.string()}});
    EXPECT_EQ(jawab().value("jenis", ""), "file_info") << p;
    Pesan q;
    // All chunks are drained, so the first text message after them is the ending reply.
    do q = berikut();
    while (q.Jenis == "remote_layar");
    EXPECT_EQ(Json::parse(q.Teks), (Json{{"jenis", "file_habis"}, {"id", id}})) << p;
    ++id;
  }
}

// A FIFO or a device is refused at once without blocking the sender (a FIFO inside a shared
// folder is left out of its archive), and the service goes on.
TEST_F(UrusFileUji, FifoDanPerangkatDitolakTanpaMenunggu) {
  // The test folder is shared since SetUp, so the FIFO is offered; /dev/zero is added to the
  // shared list below.
  ASSERT_EQ(::mkfifo((f_ / "pipa").c_str(), 0600), 0);
  fs::create_directories(f_ / "folder");
  ASSERT_EQ(::mkfifo((f_ / "folder" / "pipa").c_str(), 0600), 0);
  uji::tulisFile(f_ / "folder" / "a.txt", "a");
  bagi_->catat("/dev/zero");
  std::int64_t id = 1;
  // Both are refused with kBukanFileBiasa before any read, so the sender never blocks on them.
  for (const fs::path& p : {f_ / "pipa", fs::path("/dev/zero")}) {
    perintah({{"t", "file_ambil"}, {"id", id}, {"path", p.string()}});
    EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", id}, {"pesan", kBukanFileBiasa}}))
        << p;
    ++id;
  }
  perintah({{"t", "file_ambil"}, {"id", id}, {"path", (f_ / "folder").string()}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_info");
  std::string zip;
  Pesan q;
  // The data after each 5-byte head is collected until the first text message.
  for (q = berikut(); q.Jenis == "remote_layar"; q = berikut()) {
    zip.append(reinterpret_cast<const char*>(q.Bin.data()) + 5, q.Bin.size() - 5);
  }
  EXPECT_EQ(Json::parse(q.Teks), (Json{{"jenis", "file_habis"}, {"id", id}}));
  uji::tulisFile(f_ / "f.zip", zip);
  fs::create_directories(f_ / "buka");
  // The archive must unpack; it holds the folder and a.txt but not the FIFO.
  ASSERT_TRUE(bukaZipAman(f_ / "f.zip", f_ / "buka"));
  EXPECT_EQ(uji::isiPohon(f_ / "buka"),
            (std::map<std::string, std::string>{{"folder", "/"}, {"folder/a.txt", "a"}}));
  // Every fetch has ended, so tutup() has no task to join.
  u_->tutup();  // nothing left to wait for
}

// Uploads open and fetches sent at once are capped per session.
TEST_F(UrusFileUji, TransferSekaligusDibatasi) {
  // maksTransfer 2 counts open uploads and running fetches together.
  atur_.maksTransfer = 2;
  u_ = std::make_unique<UrusFileTuan>(penulis_, 42, atur_, bagi_);
  uji::tulisFile(f_ / "besar.bin", std::string(6 * kUkuranPotong, 'b'));
  perintah({{"t", "file_kirim"}, {"id", 1}, {"nama", "a"}, {"ukuran", 1}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_ok");
  perintah({{"t", "file_ambil"}, {"id", 2}, {"path", (f_ / "besar.bin").string()}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_info");
  // The fetch stalls after four chunks waiting for acks, so it still counts as running.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(berikut().Jenis, "remote_layar");
  // With one upload and one fetch running, a third transfer of either kind is refused.
  perintah({{"t", "file_kirim"}, {"id", 3}, {"nama", "b"}, {"ukuran", 1}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", 3}, {"pesan", kTerlaluBanyakTransfer}}));
  perintah({{"t", "file_ambil"}, {"id", 4}, {"path", (f_ / "besar.bin").string()}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"}, {"id", 4}, {"pesan", kTerlaluBanyakTransfer}}));
  // Once one ends, another may start.
  perintah({{"t", "file_akhir"}, {"id", 1}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_tersimpan");
  perintah({{"t", "file_kirim"}, {"id", 5}, {"nama", "c"}, {"ukuran", 1}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_ok");
}

// A small folder upload that would unpack far beyond its size is refused and leaves nothing.
TEST_F(UrusFileUji, UnggahanFolderBomDitolak) {
  // 4 MiB of zeros compresses to an archive under 40000 bytes, as asserted below.
  uji::buatZip(f_ / "bom.zip", {{"bom/", "", ""}, {"bom/nol.bin", std::string(4 << 20, '\0'), ""}});
  // bukaRasioDari is set to 1 MiB and bukaMaksRasio to 100; 4194304 / 40000 is about 105, which is
  // over 100.
  atur_.bukaRasioDari = 1 << 20;
  atur_.bukaMaksRasio = 100;
  u_ = std::make_unique<UrusFileTuan>(penulis_, 42, atur_, bagi_);
  const std::string bom = baca(f_ / "bom.zip");
  ASSERT_LT(bom.size(), 40000u);
  perintah({{"t", "file_kirim"},
            {"id", 1},
            {"nama", "bom.zip"},
            {"ukuran", bom.size()},
            {"folder", true}});
  ASSERT_EQ(jawab().value("jenis", ""), "file_ok");
  perintah({{"t", "file_isi"},
            {"id", 1},
            {"isi",
             keBase64(std::span(reinterpret_cast<const std::uint8_t*>(bom.data()), bom.size()))}});
  ASSERT_EQ(jawab().value("jenis", ""), "file_ok");
  perintah({{"t", "file_akhir"}, {"id", 1}});
  EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"},
                           {"id", 1},
                           {"pesan", std::string(kFolderGagalBuka) +
                                         "isi zip lebih dari 100 kali ukuran arsipnya"}}));
  // The refused folder leaves nothing on the Desktop.
  EXPECT_TRUE(fs::is_empty(atur_.desktop));
}

// A close or a flush that fails is never answered "file_tersimpan": the partial file goes.
TEST_F(UrusFileUji, TutupAtauSinkronGagalTidakDilaporkanTersimpan) {
  // Stands in for close: it still closes the descriptor, then reports EIO.
  static const auto gagalEio = +[](int fd) {
    if (fd >= 0) ::close(fd);
    errno = EIO;
    return -1;
  };
  // Stands in for fsync: it reports EIO without syncing.
  static const auto gagalSinkron = +[](int) {
    errno = EIO;
    return -1;
  };
  // The first case fails the close and the second fails the flush; each must end in "file_galat"
  // with strerror(EIO).
  for (auto [tutup, sinkron] : {std::pair<FdLokal::FungsiFd, FdLokal::FungsiFd>{gagalEio, &::fsync},
                                {&::close, gagalSinkron}}) {
    perintah({{"t", "file_kirim"}, {"id", 1}, {"nama", "x.txt"}, {"ukuran", 3}, {"tempel", true}});
    const fs::path p = jawab().value("path", "");
    perintah({{"t", "file_isi"}, {"id", 1}, {"isi", "eHh4"}});
    EXPECT_EQ(jawab().value("terima", 0), 3);
    // The hooks are swapped only around "file_akhir" and restored before any check, so a failed
    // assertion cannot leave them in place.
    FdLokal::fungsiTutup = tutup;
    FdLokal::fungsiSinkron = sinkron;
    perintah({{"t", "file_akhir"}, {"id", 1}});
    FdLokal::fungsiTutup = &::close;
    FdLokal::fungsiSinkron = &::fsync;
    EXPECT_EQ(jawab(), (Json{{"jenis", "file_galat"},
                             {"id", 1},
                             {"pesan", std::string(kGagalSimpanFile) + std::strerror(EIO)}}));
    EXPECT_FALSE(fs::exists(p));
    // A paste upload lives in its own folder under the paste area, and that folder is removed with
    // the file.
    EXPECT_FALSE(fs::exists(p.parent_path())) << "its own paste folder goes too";
    // A failed save is never remembered as pasteable.
    perintah({{"t", "file_tempel"}, {"id", 2}, {"ids", {1}}});
    EXPECT_EQ(jawab().value("pesan", ""), kTakAdaTempel);
  }
}

// The worker takes commands without the reader waiting for their disk or paste work, and the
// session's end never waits for that work either.
TEST_F(UrusFileUji, PekerjaTidakMenahanPembacaDanAkhirTidakMenunggu) {
  auto plat = std::make_shared<PlatformUji>();
  auto papan = std::make_shared<PapanUji>();
  pasangPlatform(plat);
  pasangPapan(papan);
  PengaturanSuntik s;
  // The 1500 ms pause keeps the worker inside the paste, so the checks can show that queuing and
  // stopping do not wait for it.
  s.jedaTempel = 1500ms;  // a paste that takes long on the worker
  aturPengaturanSuntik(s);
  kirimFileTuan(1, "a.txt", "a", true);
  // The fixture's service is dropped so that only the worker's service writes replies to the
  // stream.
  u_.reset();
  auto w = std::make_unique<PekerjaFile>(penulis_, 42, atur_, bagi_);
  // The worker's own service has no upload 1 yet; make one there, then paste it.
  const auto awal = Jam::now();
  EXPECT_TRUE(w->serahkan(
      Json{{"t", "file_kirim"}, {"id", 1}, {"nama", "b.txt"}, {"ukuran", 0}, {"tempel", true}}
          .dump(),
      1));
  EXPECT_TRUE(w->serahkan(R"({"t":"file_akhir","id":1})", 1));
  EXPECT_TRUE(w->serahkan(R"({"t":"file_tempel","id":2,"ids":[1]})", 2));
  // "folder_cek" is not a file command, but the worker still accepts it into the queue.
  EXPECT_TRUE(w->serahkan(R"({"t":"folder_cek","id":3})", 3));
  // Four commands are queued well within the paste pause, so queuing does not wait for the work.
  EXPECT_LT(Jam::now() - awal, 1000ms) << "queuing never waits for the work";
  EXPECT_EQ(jawab().value("jenis", ""), "file_ok");
  EXPECT_EQ(jawab().value("jenis", ""), "file_tersimpan");
  // Files on the clipboard show the paste has started, and the worker is inside its pause.
  ASSERT_TRUE(tungguSampai([&] { return papan->fileBaca().has_value(); }, 5s)) << "pasting";
  const auto henti = Jam::now();
  w->henti();
  // henti() returns while the 1500 ms pause may still be running.
  EXPECT_LT(Jam::now() - henti, 1000ms) << "the end does not wait for the paste";
  // After henti(), new commands are refused.
  EXPECT_FALSE(w->serahkan(R"({"t":"file_desktop"})", 0));
  EXPECT_TRUE(tungguSampai([&] { return w->selesai(); }, 5s));
  w.reset();
  aturPengaturanSuntik({});
  pasangPapan(nullptr);
  pasangPlatform(nullptr);
}

// A chunk that finds the worker's queue full is lost: its upload is abandoned rather than saved
// with a hole, whatever comes after it.
TEST_F(UrusFileUji, PotonganYangDitolakAntrianMembuangUnggahannya) {
  auto plat = std::make_shared<PlatformUji>();
  auto papan = std::make_shared<PapanUji>();
  pasangPlatform(plat);
  pasangPapan(papan);
  PengaturanSuntik s;
  // The 800 ms paste pause keeps the worker busy while the chunks are queued.
  s.jedaTempel = 800ms;  // holds the worker while the chunks arrive
  aturPengaturanSuntik(s);
  u_.reset();
  auto a = atur_;
  // A queue of 2 commands overflows once the paste is queued and the three chunks arrive.
  a.antrianPerintah = 2;
  auto w = std::make_unique<PekerjaFile>(penulis_, 42, a, bagi_);
  auto kirim = [&](const Json& j) { ASSERT_TRUE(w->serahkan(j.dump(), j.value("id", 0))); };
  kirim({{"t", "file_kirim"}, {"id", 1}, {"nama", "lubang.bin"}, {"ukuran", 3}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_ok");
  kirim({{"t", "file_biner"}, {"id", 1}});
  kirim({{"t", "file_kirim"}, {"id", 2}, {"nama", "t"}, {"ukuran", 0}, {"tempel", true}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_ok");
  kirim({{"t", "file_akhir"}, {"id", 2}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_tersimpan");
  kirim({{"t", "file_tempel"}, {"id", 3}, {"ids", {2}}});
  // Three one-byte chunks are sent for upload 1, which announced 3 bytes.
  for (char c : std::string("abc")) {
    EXPECT_TRUE(
        w->serahkanPotongan(Bita(susunPotongan(1, std::vector<std::uint8_t>{std::uint8_t(c)}))));
  }
  // Refused chunks are answered at once; each queued one, once the paste is over, finds its
  // upload gone.
  int sibuk = 0, takDikenal = 0;
  bool ditempel = false;
  // Reads until the paste reply and one answer for each of the three chunks. No chunk may get
  // "file_ok", since a lost chunk abandons the upload.
  while (!ditempel || sibuk + takDikenal < 3) {
    const Json j = jawab();
    ASSERT_FALSE(j.is_null()) << sibuk << " " << takDikenal;
    ASSERT_NE(j.value("jenis", ""), "file_ok") << "a chunk after the lost one was written";
    ditempel |= j.value("jenis", "") == "file_ditempel";
    sibuk += j.value("pesan", "") == kLayananSibuk;
    takDikenal += j.value("pesan", "") == kKirimTakDikenal;
  }
  // At least one chunk must have met a full queue.
  EXPECT_GE(sibuk, 1);
  // Upload 1 is gone, so its end is silent and the next reply is for "file_desktop".
  kirim({{"t", "file_akhir"}, {"id", 1}});
  kirim({{"t", "file_desktop"}});
  EXPECT_EQ(jawab().value("jenis", ""), "file_desktop") << "nothing saved for the upload";
  // The upload with a lost chunk was not saved.
  EXPECT_FALSE(fs::exists(fs::path(atur_.desktop) / "lubang.bin"));
  w.reset();
  aturPengaturanSuntik({});
  pasangPapan(nullptr);
  pasangPlatform(nullptr);
}

}  // namespace
}  // namespace kavra

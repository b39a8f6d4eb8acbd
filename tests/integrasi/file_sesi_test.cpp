// File transfer end to end: the real relay on loopback, the host agent on the test platform and
// the real viewer session. Uploads and fetches are compared byte for byte (SHA-256); a folder
// tree goes up and comes back exact; the size limit, a cancel, a session's end and a hostile
// archive leave nothing behind.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "bantu/berkas_uji.h"
#include "bantu/relay_lokal_uji.h"
#include "bantu/tunggu_uji.h"
#include "berkas/pengaturan_berkas.h"
#include "berkas/potongan_file.h"
#include "berkas/teks_file.h"
#include "berkas/urus_file_penonton.h"
#include "berkas/zip_folder.h"
#include "dasar/antrian.h"
#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "penonton/penonton.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/papan_uji.h"
#include "platform/uji/platform_uji.h"
#include "relay/server_relay.h"
#include "tuan/agen_tuan.h"
#include "tuan/sesi_remote.h"

namespace kavra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string sha256(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  EVP_DigestInit_ex(c, EVP_sha256(), nullptr);
  std::vector<char> buf(1 << 16);
  while (f.read(buf.data(), std::streamsize(buf.size())) || f.gcount() > 0) {
    EVP_DigestUpdate(c, buf.data(), std::size_t(f.gcount()));
  }
  unsigned char md[32];
  unsigned n = 0;
  EVP_DigestFinal_ex(c, md, &n);
  EVP_MD_CTX_free(c);
  std::string hex;
  for (unsigned i = 0; i < n; ++i)
    hex += "0123456789abcdef"[md[i] >> 4], hex += "0123456789abcdef"[md[i] & 15];
  return hex;
}

// Regular files below `akar`.
std::vector<fs::path> fileDi(const fs::path& akar) {
  std::vector<fs::path> v;
  if (!fs::exists(akar)) return v;
  for (auto& e : fs::recursive_directory_iterator(akar))
    if (e.is_regular_file()) v.push_back(e.path());
  return v;
}

// True when `p` holds a control character (below 32, DEL, C1) or a direction mark.
bool adaKendali(const std::string& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const auto d = i + 1 < p.size() ? static_cast<unsigned char>(p[i + 1]) : 0;
    if (c < 32 || c == 127 || (c == 0xC2 && d >= 0x80 && d <= 0x9F)) return true;
    if (c == 0xE2 && (d == 0x80 || d == 0x81) && i + 2 < p.size()) {
      const auto e = static_cast<unsigned char>(p[i + 2]);
      if ((d == 0x80 && (e == 0x8E || e == 0x8F || (e >= 0xAA && e <= 0xAE))) ||
          (d == 0x81 && e >= 0xA6 && e <= 0xA9)) {
        return true;
      }
    }
  }
  return false;
}

class FileSesiUji : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay_.mulai({.awalan = "kavra-file"}));
    f_ = relay_.folder();
    fs::create_directories(f_ / "lokal");

    PengaturanBerkas b;
    b.desktop = (f_ / "tuan" / "Meja Kerja").string();
    b.areaTempel = (f_ / "tuan" / "cache ü" / "RuzirOdivar-tempel").string();
    b.unduh = (f_ / "unduh").string();
    b.sementara = (f_ / "sementara").string();
    b.batasAck = 5s;
    aturPengaturanBerkas(b);
    atur_ = b;

    PengaturanSuntik s;
    s.jedaTempel = 0us;
    aturPengaturanSuntik(s);
    plat_ = std::make_shared<PlatformUji>();
    plat_->aturLayar({BatasLayar{0, 0, 128, 64}}, 0);
    pasangPlatform(plat_);
    papan_ = std::make_shared<PapanUji>();
    pasangPapan(papan_);
    pelukis_ = std::jthread([this](std::stop_token st) {
      std::vector<std::uint8_t> px(128 * 64 * 4, 0x80);
      while (!st.stop_requested()) {
        if (plat_->berjalan()) plat_->lukis(px);
        std::this_thread::sleep_for(20ms);
      }
    });
    PengaturanTuan a;
    a.tungguGagal = a.tungguTolak = a.tungguDimatikan = a.tungguPutus = 50ms;
    tuan_ = std::make_unique<AgenTuan>(a);
    tuan_->mulai();
    ASSERT_TRUE(tungguSampai([this] { return tuan_->cuplikan().status == "siap"; }));

    sambung();
  }

  // A new viewer session in place of the running one; both ends' file services read the file
  // settings in force when they are made.
  void sambung() {
    if (p_) p_->putuskan();
    loop_ = {};
    p_.reset();
    PengaturanPenonton pa;
    pa.tundaTutup = 100ms;
    auto p = sambungPenonton(tuan_->cuplikan().kode, pa);
    ASSERT_TRUE(p) << p.error().teks;
    p_ = *p;
    p_->dengar({.fileSiap = [this](const std::vector<fs::path>& v) { (void)siap_.taruh(v); }});
    loop_ = std::jthread([v = p_] { v->jalankan(); });
    ASSERT_TRUE(tungguSampai([&] { return p_->cuplikan().lebar > 0; })) << "the session is live";
  }
  // How often `teks` occurs in the process log so far.
  std::size_t dalamLog(const std::string& teks) {
    std::ifstream f(relay_.data() / "remote-kavra.log");
    const std::string isi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::size_t n = 0;
    for (auto i = isi.find(teks); i != std::string::npos; i = isi.find(teks, i + 1)) ++n;
    return n;
  }

  void TearDown() override {
    tuan_ = {};
    if (p_) p_->putuskan();
    loop_ = {};
    p_.reset();
    pelukis_ = {};
    relay_.henti();
    pasangPapan(nullptr);
    pasangPlatform(nullptr);
    aturPengaturanSuntik({});
    aturPengaturanBerkas({});
  }

  std::string peringatan() { return p_->cuplikan().peringatan; }
  fs::path lokal(const std::string& n) { return f_ / "lokal" / n; }
  // The host's clipboard offers these paths to this session, as its clipboard watch would,
  // without the viewer fetching them by itself.
  void bagikan(const std::vector<fs::path>& jalur) {
    nlohmann::json d = nlohmann::json::array();
    for (const auto& p : jalur) d.push_back({{"path", p.string()}});
    for (auto& s : tuan_->semuaSesi()) {
      s->fileCatatPapan(nlohmann::json{{"jenis", "papan_file"}, {"daftar", d}}.dump());
    }
  }

  RelayLokalUji relay_;
  fs::path f_;  // the relay's temporary folder, for the test's files too
  PengaturanBerkas atur_;
  std::shared_ptr<PlatformUji> plat_;
  std::shared_ptr<PapanUji> papan_;
  std::jthread pelukis_;
  std::unique_ptr<AgenTuan> tuan_;
  std::jthread loop_;
  std::shared_ptr<Penonton> p_;
  Antrian<std::vector<fs::path>> siap_{8};  // each fetch batch's local paths
};

// Names in the download folder, hidden ones included.
std::vector<std::string> isiFolder(const fs::path& f) {
  std::vector<std::string> v;
  if (!fs::exists(f)) return v;
  for (auto& e : fs::directory_iterator(f)) v.push_back(e.path().filename().string());
  std::ranges::sort(v);
  return v;
}

// Around the chunk size, a megabyte, and (fetch only) 50 MiB. The upload direction carries
// Base64 inside JSON through four JSON coders per chunk, which an unoptimised sanitizer build
// runs at well under 1 MB/s; its large-file figures come from the benchmark instead.
const std::size_t kUkuranUnggah[] = {0, 1, 196607, 196608, 196609, 1 << 20};
const std::size_t kUkuranAmbil[] = {0, 1, 196607, 196608, 196609, 1 << 20, 50u << 20};

TEST_F(FileSesiUji, FileUnggahanTibaTepatDanDitempel) {
  std::vector<fs::path> jalur;
  std::map<std::string, std::string> sidik;  // name -> SHA-256
  std::uint32_t benih = 7;
  for (std::size_t n : kUkuranUnggah) {
    const std::string nama = "unggah " + std::to_string(n) + " ü.bin";
    uji::tulisFile(lokal(nama), uji::acakan(n, benih++));
    jalur.push_back(lokal(nama));
    sidik[nama] = sha256(lokal(nama));
  }
  plat_->kosongkanCatatan();
  p_->kirimFiles(jalur);
  EXPECT_EQ(peringatan(), "6 file terkirim & ditempel di jendela aktif komputer itu");
  const auto tempel = papan_->fileBaca().value_or(std::vector<fs::path>{});
  ASSERT_EQ(tempel.size(), 6u);
  for (std::size_t i = 0; i < tempel.size(); ++i) {
    const fs::path p = tempel[i];
    EXPECT_EQ(p.parent_path().parent_path(), fs::path(atur_.areaTempel)) << p;
    EXPECT_EQ(sha256(p), sidik[p.filename().string()]) << p;
    EXPECT_EQ(p.filename().string(), jalur[i].filename().string());
  }
  EXPECT_EQ(plat_->catatanTeks(),
            (std::vector<std::string>{"turun w86 h9 m100000", "naik w86 h9 m100000"}));
}

// Binary chunks only where both ends agree: a host that does not offer them and a viewer that
// does not answer keep the "file_isi" upload. Only the viewer's answer is logged ("uji: kirim").
TEST_F(FileSesiUji, UnggahanBinerHanyaBilaKeduaUjungSetuju) {
  struct Kasus {
    bool tawar, jawab;
  };
  const Kasus kasus[] = {{true, true}, {false, true}, {true, false}};
  std::uint32_t benih = 30;
  for (const auto& k : kasus) {
    PengaturanBerkas b = atur_;
    b.tawarBiner = k.tawar;
    b.jawabBiner = k.jawab;
    aturPengaturanBerkas(b);
    sambung();
    EXPECT_EQ(p_->cuplikan().sandi, 1) << "the chunks travel sealed";
    const std::size_t sebelum = dalamLog(R"("t":"file_biner")");
    const std::string nama = "biner " + std::to_string(benih) + ".bin";
    const std::string isi = uji::acakan(3 * kUkuranPotong + 5, benih++);
    uji::tulisFile(lokal(nama), isi);
    auto r = p_->urusFile()->kirimSatu(lokal(nama), std::int64_t(isi.size()), 1, 1);
    ASSERT_TRUE(r) << k.tawar << k.jawab << ": " << r.error().teks;
    std::vector<fs::path> tiba;
    for (const auto& f : fileDi(atur_.areaTempel))
      if (f.filename() == nama) tiba.push_back(f);
    ASSERT_EQ(tiba.size(), 1u);
    EXPECT_EQ(sha256(tiba[0]), sha256(lokal(nama)));
    EXPECT_EQ(dalamLog(R"("t":"file_biner")") - sebelum, k.tawar && k.jawab ? 1u : 0u)
        << k.tawar << k.jawab;
  }
}

// Damaged binary chunks through the relay get the host's answers; the session goes on.
TEST_F(FileSesiUji, PotonganBinerRusakDijawabDanSesiBerlanjut) {
  auto u = p_->urusFile();
  auto [id, q] = u->baru();
  auto [asing, qAsing] = u->baru();  // an upload the host never heard of
  p_->kirim({{"t", "file_kirim"}, {"id", id}, {"nama", "rusak.bin"}, {"ukuran", 3}});
  const auto ok = UrusFilePenonton::tungguJawab(*q, 5s);
  ASSERT_EQ(ok.value("jenis", ""), "file_ok") << ok;
  EXPECT_GT(ok.value("jendela", 0), 0);
  p_->kirim({{"t", "file_biner"}, {"id", id}});
  std::vector<std::uint8_t> pendek{kTandaPotong, 1};  // too short to name an upload: dropped
  auto takDikenal = susunPotongan(std::uint32_t(asing), std::vector<std::uint8_t>{'x'});
  auto lebih = susunPotongan(std::uint32_t(id), std::vector<std::uint8_t>{'a', 'b', 'c', 'd'});
  ASSERT_TRUE(p_->kirimPotongan(pendek));
  ASSERT_TRUE(p_->kirimPotongan(takDikenal));
  ASSERT_TRUE(p_->kirimPotongan(lebih));
  auto galat = [](std::int64_t i, const char* pesan) {
    return nlohmann::json{{"jenis", "file_galat"}, {"id", i}, {"pesan", pesan}};
  };
  EXPECT_EQ(UrusFilePenonton::tungguJawab(*qAsing, 5s), galat(asing, kKirimTakDikenal));
  EXPECT_EQ(UrusFilePenonton::tungguJawab(*q, 5s), galat(id, kMelebihiUkuran));
  EXPECT_FALSE(fs::exists(fs::path(atur_.desktop) / "rusak.bin")) << "the partial file is gone";
  u->lepas(id);
  u->lepas(asing);

  uji::tulisFile(lokal("utuh.bin"), "utuh");
  auto r = u->kirimSatu(lokal("utuh.bin"), 4, 1, 1);
  EXPECT_TRUE(r) << r.error().teks;
  EXPECT_EQ(p_->cuplikan().selesai, "");
}

TEST_F(FileSesiUji, FileAmbilanTibaTepat) {
  auto u = p_->urusFile();
  std::uint32_t benih = 70;
  for (std::size_t n : kUkuranAmbil) {
    const fs::path asal = f_ / "tuan" / ("ambil " + std::to_string(n) + ".bin");
    uji::tulisFile(asal, uji::acakan(n, benih++));
    bagikan({asal});
    auto r = u->ambilSatu(asal.string(), f_ / "lokal");
    ASSERT_TRUE(r) << n << ": " << r.error().teks;
    EXPECT_EQ(r->filename(), asal.filename());
    EXPECT_EQ(sha256(*r), sha256(asal)) << n;
  }
  bagikan({f_ / "tuan" / "tidak-ada"});
  auto r = u->ambilSatu((f_ / "tuan" / "tidak-ada").string(), f_ / "lokal");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, kTidakDitemukan);
}

TEST_F(FileSesiUji, PohonFolderPulangPergiDenganTepat) {
  const fs::path asal = lokal("Proyek Ürün");
  uji::buatPohon(asal);
  p_->kirimFiles({asal.string()});
  EXPECT_EQ(peringatan(), "1 file terkirim & ditempel di jendela aktif komputer itu");
  const auto tempel = papan_->fileBaca().value_or(std::vector<fs::path>{});
  ASSERT_EQ(tempel.size(), 1u);
  const fs::path diTuan = tempel[0];
  bagikan({diTuan});
  EXPECT_EQ(diTuan.filename(), "Proyek Ürün");
  EXPECT_EQ(uji::isiPohon(diTuan), uji::isiPohon(asal));
  EXPECT_TRUE(fileDi(atur_.sementara).empty()) << "the temporary archive is gone";

  auto zip = p_->urusFile()->ambilSatu(diTuan.string(), f_ / "unduh");
  ASSERT_TRUE(zip) << zip.error().teks;
  EXPECT_EQ(zip->filename(), "Proyek Ürün.zip");
  fs::create_directories(f_ / "buka");
  ASSERT_TRUE(bukaZipAman(*zip, f_ / "buka"));
  EXPECT_EQ(uji::isiPohon(f_ / "buka" / "Proyek Ürün"), uji::isiPohon(asal));
}

TEST_F(FileSesiUji, MelewatiBatasDitolakSebelumAdaFile) {
  const fs::path besar = lokal("besar.bin");
  uji::tulisFile(besar, "");
  fs::resize_file(besar, std::uintmax_t(kMaksUnggah) + 1);  // sparse: costs no disk
  p_->kirimFiles({besar.string(), lokal("tidak ada.txt").string()});
  EXPECT_EQ(peringatan(),
            "Tidak terkirim: besar.bin (file terlalu besar (maks 1 GB)), tidak ada.txt (tidak "
            "terbaca)");
  EXPECT_TRUE(fileDi(f_ / "tuan").empty());
  EXPECT_FALSE(papan_->fileBaca());
}

TEST_F(FileSesiUji, ArsipJahatDitolakDanTidakAdaYangMendaratDiLuar) {
  uji::buatZip(lokal("jahat.zip"), {{"../x", "keluar", ""}});
  uji::buatZip(lokal("mutlak.zip"), {{(f_ / "mutlak-x").string(), "keluar", ""}});
  auto u = p_->urusFile();
  for (const char* n : {"jahat.zip", "mutlak.zip"}) {
    auto r = u->kirimSatu(lokal(n), std::int64_t(fs::file_size(lokal(n))), 1, 1, true);
    ASSERT_FALSE(r) << n;
    EXPECT_TRUE(
        r.error().teks.starts_with(std::string(kFolderGagalBuka) + "nama entri zip tidak aman"))
        << r.error().teks;
  }
  EXPECT_TRUE(fileDi(f_ / "tuan").empty());
  EXPECT_FALSE(fs::exists(fs::path(atur_.areaTempel) / "x"));
  EXPECT_FALSE(fs::exists(fs::path(atur_.areaTempel).parent_path() / "x"));
  EXPECT_FALSE(fs::exists(f_ / "mutlak-x"));
}

TEST_F(FileSesiUji, BatalTidakMeninggalkanFileSetengahJadi) {
  // A viewer that gives up after one chunk: the host deletes what it had.
  auto u = p_->urusFile();
  auto [id, q] = u->baru();
  p_->kirim(
      {{"t", "file_kirim"}, {"id", id}, {"nama", "batal.bin"}, {"ukuran", 10}, {"tempel", true}});
  auto ok = UrusFilePenonton::tungguJawab(*q, 5s);
  ASSERT_EQ(ok.value("jenis", ""), "file_ok") << ok;
  p_->kirim({{"t", "file_isi"}, {"id", id}, {"isi", "eHh4"}});
  ASSERT_EQ(UrusFilePenonton::tungguJawab(*q, 5s).value("terima", 0), 3);
  EXPECT_EQ(fileDi(f_ / "tuan").size(), 1u);
  p_->kirim({{"t", "file_batal"}, {"id", id}});
  EXPECT_TRUE(tungguSampai([&] { return fileDi(f_ / "tuan").empty(); }));
  u->lepas(id);
}

TEST_F(FileSesiUji, AkhirSesiSaatTransferTidakMeninggalkanFileSetengahJadi) {
  uji::tulisFile(lokal("panjang.bin"), uji::acakan(50u << 20, 3));
  std::jthread kirim([&] { p_->kirimFiles({lokal("panjang.bin").string()}); });
  ASSERT_TRUE(tungguSampai([&] {
    auto v = fileDi(f_ / "tuan");
    return !v.empty() && fs::file_size(v[0]) > 0;
  }));
  p_->tutup();
  kirim.join();  // the viewer stops waiting once its loop is over
  EXPECT_TRUE(tungguSampai([&] { return fileDi(f_ / "tuan").empty(); }));
  EXPECT_TRUE(peringatan().starts_with("Tidak terkirim: panjang.bin (")) << peringatan();
}

TEST_F(FileSesiUji, FileDisalinDiTuanDiambilDanSiap) {
  const fs::path asal = f_ / "tuan" / "salin";
  uji::tulisFile(asal / "satu.txt", "satu\n");
  uji::tulisFile(asal / "dua ü.bin", uji::acakan(196609, 11));
  uji::tulisFile(asal / "a:b?.bin", uji::acakan(1 << 20, 12));
  uji::buatPohon(asal / "Proyek");
  // A download of the same name is already there and must stay untouched.
  uji::tulisFile(fs::path(atur_.unduh) / "satu.txt", "lama");
  // A file pasted from this viewer is never fetched back.
  uji::tulisFile(fs::path(atur_.areaTempel) / "1-1" / "tempelan.txt", "x");
  papan_->fileAtur({asal / "satu.txt", asal / "dua ü.bin",
                    fs::path(atur_.areaTempel) / "1-1" / "tempelan.txt", asal / "a:b?.bin",
                    asal / "Proyek"});

  auto siap = siap_.ambil(30s);
  ASSERT_TRUE(siap) << peringatan();
  const fs::path unduh = atur_.unduh;
  ASSERT_EQ(*siap, (std::vector<fs::path>{unduh / "satu (1).txt", unduh / "dua ü.bin",
                                          unduh / "a_b_.bin", unduh / "Proyek"}));
  EXPECT_EQ(sha256(unduh / "satu (1).txt"), sha256(asal / "satu.txt"));
  EXPECT_EQ(sha256(unduh / "dua ü.bin"), sha256(asal / "dua ü.bin"));
  EXPECT_EQ(sha256(unduh / "a_b_.bin"), sha256(asal / "a:b?.bin"));
  EXPECT_EQ(uji::isiPohon(unduh / "Proyek"), uji::isiPohon(asal / "Proyek"));
  EXPECT_EQ(uji::isiPohon(unduh)["satu.txt"], "lama");
  EXPECT_EQ(isiFolder(unduh), (std::vector<std::string>{"Proyek", "a_b_.bin", "dua ü.bin",
                                                        "satu (1).txt", "satu.txt"}))
      << "no archive or working folder is left";
  EXPECT_TRUE(tungguSampai([&] {
    return peringatan() ==
           "4 file dari komputer itu siap: tekan Ctrl+V di folder tujuan (tersimpan di " +
               unduh.string() + ")";
  })) << peringatan();
}

TEST_F(FileSesiUji, AkhirSesiMembatalkanKelompokAmbilTanpaFileSetengahJadi) {
  const fs::path asal = f_ / "tuan" / "panjang.bin";
  uji::tulisFile(asal, uji::acakan(50u << 20, 5));
  uji::tulisFile(f_ / "tuan" / "lain.txt", "lain");
  papan_->fileAtur({asal});
  const fs::path unduh = atur_.unduh;
  ASSERT_TRUE(tungguSampai([&] {
    auto v = fileDi(unduh);
    return !v.empty() && fs::file_size(v[0]) > 0;
  }));
  // A second notice while the batch runs is dropped whole.
  p_->teks(nlohmann::json{{"jenis", "papan_file"},
                          {"daftar", {{{"path", (f_ / "tuan" / "lain.txt").string()}}}}}
               .dump());
  p_->tutup();
  EXPECT_TRUE(tungguSampai([&] { return peringatan().starts_with("Gagal mengambil: "); }));
  // Either the host's own cancel or the closed session ends it, whichever the viewer meets first;
  // the dropped second list is never fetched.
  EXPECT_TRUE(peringatan() == "Gagal mengambil: panjang.bin (komputer itu tidak menjawab)" ||
              peringatan() == "Gagal mengambil: panjang.bin (gagal mengirim: dibatalkan)")
      << peringatan();
  EXPECT_TRUE(fileDi(unduh).empty()) << "no partial file";
  EXPECT_FALSE(siap_.ambil(50ms)) << "nothing is put on the clipboard";
}

// The host's clipboard cannot be set in time (a busy UI thread): the uploaded files are not pasted
// over whatever the clipboard held, and the viewer hears that the paste failed.
TEST_F(FileSesiUji, TempelGagalBilaPapanTuanTidakBisaDiatur) {
  uji::tulisFile(lokal("catatan.txt"), "isi");
  papan_->atur("rahasia program lain");
  papan_->aturLambat(300ms, 20ms);
  plat_->kosongkanCatatan();
  p_->kirimFiles({lokal("catatan.txt")});
  EXPECT_NE(peringatan().find("clipboard komputer itu tidak bisa diatur, file tidak ditempel"),
            std::string::npos)
      << peringatan();
  EXPECT_TRUE(plat_->catatanTeks().empty()) << "no paste keystroke";
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(papan_->baca(), "rahasia program lain");
}

// A host offering a folder and files whose names hold a newline, a carriage return, ESC or a
// direction override: what reaches the viewer's clipboard list is only absolute paths in the
// download folder, none holding such a character, so no relative ".kunci" can ride along. The
// other way, an upload's name is cleaned on the host the same way.
TEST_F(FileSesiUji, NamaJahatTidakMembawaJalurKeluarDiKeduaUjung) {
  const fs::path asal = f_ / "tuan" / "salin";
  uji::tulisFile(asal / "a\n.kunci" / "b\r\x1b[31m.txt", "isi");
  uji::tulisFile(asal / "c\n.rahasia", "c");
  uji::tulisFile(asal /
                     "gambar\xe2\x80\xae"
                     "gpj.exe",
                 "g");
  papan_->fileAtur({asal / "a\n.kunci", asal / "c\n.rahasia",
                    asal / "gambar\xe2\x80\xae"
                           "gpj.exe"});
  auto siap = siap_.ambil(30s);
  ASSERT_TRUE(siap) << peringatan();
  const fs::path unduh = atur_.unduh;
  EXPECT_EQ(*siap, (std::vector<fs::path>{unduh / "a.kunci", unduh / "c_.rahasia",
                                          unduh / "gambargpj.exe"}));
  for (const auto& p : *siap) {
    EXPECT_TRUE(p.is_absolute()) << p;
    EXPECT_FALSE(adaKendali(p.string())) << p;
    EXPECT_EQ(p.parent_path(), unduh) << p;
  }
  for (const auto& e : fs::recursive_directory_iterator(unduh)) {
    EXPECT_FALSE(adaKendali(e.path().string())) << e.path();
  }
  EXPECT_EQ(uji::isiPohon(unduh / "a.kunci"),
            (std::map<std::string, std::string>{{"b[31m.txt", "isi"}}));

  uji::tulisFile(lokal("d\n\x1b]0;x\x07\xc2\x85.txt"), "d");
  p_->kirimFiles({lokal("d\n\x1b]0;x\x07\xc2\x85.txt")});
  const auto tempel = papan_->fileBaca().value_or(std::vector<fs::path>{});
  ASSERT_EQ(tempel.size(), 1u) << peringatan();
  EXPECT_EQ(tempel[0].filename(), "d]0;x.txt");
}

// A viewer asking for a file the host's clipboard never offered gets "file_galat"; nothing is
// written, and the session goes on to fetch what was offered.
TEST_F(FileSesiUji, AmbilYangTidakDibagikanDitolak) {
  uji::tulisFile(f_ / "tuan" / "rahasia.txt", "rahasia");
  uji::tulisFile(f_ / "tuan" / "dibagi" / "boleh.txt", "boleh");
  bagikan({f_ / "tuan" / "dibagi"});
  auto u = p_->urusFile();
  for (const fs::path& p :
       {f_ / "tuan" / "rahasia.txt", f_ / "tuan" / "dibagi" / ".." / "rahasia.txt"}) {
    auto r = u->ambilSatu(p.string(), f_ / "lokal");
    ASSERT_FALSE(r) << p;
    EXPECT_EQ(r.error().teks, kTidakDitawarkan);
  }
  EXPECT_TRUE(isiFolder(f_ / "lokal").empty());
  auto r = u->ambilSatu((f_ / "tuan" / "dibagi" / "boleh.txt").string(), f_ / "lokal");
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(uji::isiPohon(f_ / "lokal"),
            (std::map<std::string, std::string>{{"boleh.txt", "boleh"}}));
}

// A FIFO and a device are refused at once without taking the host off the relay: nothing is
// left on disk and the session goes on.
TEST_F(FileSesiUji, FifoDanPerangkatDitolakSesiBerlanjut) {
  atur_.batasAmbil = 5s;  // a host that hangs fails the test instead of stalling it
  aturPengaturanBerkas(atur_);
  fs::create_directories(f_ / "tuan");
  ASSERT_EQ(::mkfifo((f_ / "tuan" / "pipa").c_str(), 0600), 0);
  uji::tulisFile(f_ / "tuan" / "biasa.txt", "biasa");
  bagikan({f_ / "tuan" / "pipa", "/dev/zero", f_ / "tuan" / "biasa.txt"});
  auto u = p_->urusFile();
  for (const fs::path& p : {f_ / "tuan" / "pipa", fs::path("/dev/zero")}) {
    auto r = u->ambilSatu(p.string(), f_ / "lokal");
    ASSERT_FALSE(r) << p;
    EXPECT_EQ(r.error().teks, kBukanFileBiasa) << p;
  }
  EXPECT_TRUE(isiFolder(f_ / "lokal").empty());
  auto r = u->ambilSatu((f_ / "tuan" / "biasa.txt").string(), f_ / "lokal");
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(tuan_->cuplikan().status, "siap") << "the host is still on the relay";
}

// The session's end returns at once while file work is still running (here a paste that takes
// long); the file work finishes on its own.
TEST_F(FileSesiUji, AkhirSesiTidakMenungguKerjaFile) {
  PengaturanSuntik s;
  s.jedaTempel = 2s;
  aturPengaturanSuntik(s);
  plat_->kosongkanCatatan();
  uji::tulisFile(lokal("a.txt"), "a");
  std::jthread kirim([&] { p_->kirimFiles({lokal("a.txt")}); });
  ASSERT_TRUE(tungguSampai([&] { return papan_->fileBaca().has_value(); })) << "pasting";
  auto sesi = tuan_->semuaSesi();
  ASSERT_EQ(sesi.size(), 1u);
  const auto awal = Jam::now();
  sesi[0]->henti("Diputus oleh pengguna komputer itu");
  EXPECT_LT(Jam::now() - awal, 1200ms) << "the paste still has about 2 s to go";
  EXPECT_TRUE(tungguSampai([&] { return !p_->cuplikan().selesai.empty(); }));
  // The paste still ends with its keystroke, on the worker's own task.
  EXPECT_TRUE(tungguSampai([&] { return plat_->catatanTeks().size() >= 2; }));
}

}  // namespace
}  // namespace kavra

// Clipboard text that crosses between the computers, and the order of a paste: the keystroke
// only once the clipboard holds the new content.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bantu/platform_terpasang_uji.h"
#include "platform/masukan.h"
#include "platform/papan_teks.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;

TEST(TeksPapan, DibersihkanDariKendaliDanPenimpaArah) {
  struct Kasus {
    const char* nama;
    std::string masuk, keluar;
  };
  const Kasus kasus[] = {
      {"escape", "a\x1b]0;x\x07z", "a]0;xz"},
      {"akhir tempel berkurung", "ls\x1b[201~\nrm -rf ~\n", "ls[201~\nrm -rf ~\n"},
      {"crlf dan cr", "satu\r\ndua\rtiga\r", "satu\ndua\ntiga\n"},
      {"c0 lain dan nul", std::string("a\0b\x01\x08\x0b\x0c\x1f", 8) + "c", "abc"},
      {"del",
       "a\x7f"
       "b",
       "ab"},
      {"c1",
       "a\xc2\x80\xc2\x9b"
       "31mb\xc2\x9f",
       "a31mb"},
      {"penimpa dan isolasi arah", "a\u202ab\u202ec\u2066d\u2069e\u202d", "abcde"},
      {"tab dan baris baru tetap", "\tkolom\tdua\n\n", "\tkolom\tdua\n\n"},
      {"utf8 sah tetap", "héllo ✓ مرحبا 🙂 \u00a0\u00a1\u2029\u202f\u2065\u2070",
       "héllo ✓ مرحبا 🙂 \u00a0\u00a1\u2029\u202f\u2065\u2070"},
      {"utf8 rusak jadi pengganti",
       "a\xff"
       "b\xc3",
       "a\ufffd"
       "b\ufffd"},
  };
  for (const auto& k : kasus) EXPECT_EQ(bersihkanTeksPapan(k.masuk), k.keluar) << k.nama;
  EXPECT_EQ(teksUkuran(512), "512 B");
  EXPECT_EQ(teksUkuran(20 << 10), "20 KB");
  EXPECT_EQ(teksUkuran(2'000'000), "1.9 MB");
}

// Records what the clipboard held each time the paste keystroke went down.
class PlatformCatatPapan : public PlatformUji {
 public:
  void kirimKunci(const KunciAsli& e) override {
    if (e.kodeWire == 86 && e.turun) {
      auto t = kv_papan_baca();
      auto f = kv_papan_file_baca();
      std::lock_guard l(mu_);
      std::string daftar;
      for (const auto& j : f.value_or(std::vector<std::filesystem::path>{})) {
        daftar += (daftar.empty() ? "" : "|") + j.string();
      }
      saatTempel_.push_back(t ? *t : f ? "file:" + daftar : "<kosong>");
    }
    PlatformUji::kirimKunci(e);
  }
  std::vector<std::string> saatTempel() {
    std::lock_guard l(mu_);
    return saatTempel_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> saatTempel_;
};

class UrutanTempelUji : public PlatformTerpasangUji {
 protected:
  void SetUp() override {
    PlatformTerpasangUji::SetUp();
    pasangPlatform(catat);
    papan->atur("rahasia program lain");
  }
  std::shared_ptr<PlatformCatatPapan> catat = std::make_shared<PlatformCatatPapan>();
};

TEST_F(UrutanTempelUji, UtasUILambatTidakPernahMenempelIsiLama) {
  // The clipboard's UI thread answers after 80 ms: the paste waits for it.
  papan->aturLambat(80ms, 5s);
  EXPECT_TRUE(kv_tempel("teks baru"));
  EXPECT_TRUE(kv_tempel_file({"/tmp/a", "/tmp/b"}));
  EXPECT_EQ(catat->saatTempel(), (std::vector<std::string>{"teks baru", "file:/tmp/a|/tmp/b"}));

  // It does not answer in time: no keystroke, and the change is not made later either.
  papan->atur("rahasia program lain");  // still slow (80 ms), within its limit
  papan->aturLambat(150ms, 20ms);
  EXPECT_FALSE(kv_tempel("terlambat"));
  EXPECT_FALSE(kv_tempel_file({"/tmp/terlambat"}));
  TeksAtom tempel;
  suntikKejadian(R"({"t":"tempel","teks":"lewat jalur masukan"})", &tempel);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(papan->baca(), "rahasia program lain");
  EXPECT_EQ(catat->saatTempel().size(), 2u) << "no keystroke after a failed set";
}

// A desktop whose clipboard the host cannot reach: nothing is set and nothing is pasted, since
// the keystroke would paste whatever the clipboard held before.
TEST_F(UrutanTempelUji, PapanTakTerjangkauTidakMenempelApaPun) {
  catat->aturPapanTersedia(false);
  EXPECT_FALSE(kv_tempel("teks baru"));
  EXPECT_FALSE(kv_tempel_file({"/tmp/a"}));
  EXPECT_EQ(papan->baca(), "rahasia program lain");
  EXPECT_TRUE(catat->saatTempel().empty());
}

TEST_F(UrutanTempelUji, TempelDariPenontonDibersihkanDanDibatasi) {
  TeksAtom tempel("awal");
  suntikKejadian(R"({"t":"tempel","teks":"echo a\u001b[201~\r\nrm x\u202e"})", &tempel);
  EXPECT_EQ(tempel.muat(), "echo a[201~\nrm x");
  EXPECT_EQ(catat->saatTempel(), std::vector<std::string>{"echo a[201~\nrm x"});

  // Only control characters: nothing left to paste.
  suntikKejadian(R"({"t":"tempel","teks":"\u001b\u0007"})", &tempel);
  PengaturanSuntik p;
  p.jedaTempel = 0us;
  p.batasTeksTempel = 10;
  aturPengaturanSuntik(p);
  suntikKejadian(R"({"t":"tempel","teks":"sebelas huruf"})", &tempel);
  suntikKejadian(R"({"t":"tempel","teks":"sepuluh 10"})", &tempel);
  EXPECT_EQ(catat->saatTempel(), (std::vector<std::string>{"echo a[201~\nrm x", "sepuluh 10"}));
  EXPECT_EQ(tempel.muat(), "sepuluh 10");
}

}  // namespace
}  // namespace kavra

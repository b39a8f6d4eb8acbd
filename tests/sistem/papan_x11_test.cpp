// The clipboard of the Qt shell on a real X server (Xvfb, the xcb platform), through the
// platform's clipboard operations, against another X client (xclip): texts both ways, and file
// lists as text/uri-list both ways. As in the program, the operations are called from a task
// other than the UI thread, which keeps running its event loop and owns the selection.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "bantu/proses_uji.h"
#include "bantu/tunggu_uji.h"
#include "platform/platform.h"
#include "ui/qt/papan_qt.h"
#include "xvfb_uji.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A shell-quoted text.
std::string kutip(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class PapanX11Uji : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string tampilan = tampilanUji();
    if (tampilan.empty()) return;
    ::setenv("DISPLAY", tampilan.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char a0[] = "papan_x11_test";
    static char* argv[] = {a0, nullptr};
    app_ = new QApplication(argc, argv);
    papan_ = std::make_shared<PapanQt>();
    pasangPapan(papan_);
  }
  static void TearDownTestSuite() {
    pasangPapan(nullptr);
    papan_.reset();
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    if (!app_) GTEST_SKIP() << "no X server";
    f_ = fs::temp_directory_path() / ("kavra-papan-x11-" + std::to_string(::getpid()));
    fs::create_directories(f_);
  }
  void TearDown() override { fs::remove_all(f_); }

  // Runs `f` on a task of its own while this (the UI) thread runs the event loop.
  static void diTugas(const std::function<void()>& f) {
    std::atomic<bool> selesai = false;
    std::jthread t([&] {
      f();
      selesai = true;
    });
    while (!selesai) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  // Hands `isi` to a background xclip that owns the clipboard selection as `jenis`.
  static void xclipAtur(const std::string& isi, const std::string& jenis = "") {
    const std::string t = jenis.empty() ? "" : " -t " + jenis;
    auto [keluar, st] = jalankanSh("printf %s " + kutip(isi) + " | xclip -selection clipboard" + t +
                                   " >/dev/null 2>&1");
    ASSERT_EQ(st, 0) << keluar;
  }
  static std::string xclipBaca(const std::string& jenis = "") {
    const std::string t = jenis.empty() ? "" : " -t " + jenis;
    return jalankanSh("timeout 10 xclip -selection clipboard -o" + t).first;
  }

  static inline QApplication* app_ = nullptr;
  static inline std::shared_ptr<PapanQt> papan_;
  fs::path f_;
};

TEST_F(PapanX11Uji, TeksKlienLainTerlihatDanMilikKitaTerbacaKembali) {
  diTugas([] {
    const std::int64_t awal = kv_papan_nomor();
    const std::string teks = "halo dari xclip ✓ مرحبا 🙂\nbaris dua";
    xclipAtur(teks);
    EXPECT_TRUE(tungguSampai([&] { return kv_papan_nomor() > awal; })) << "the counter moves";
    EXPECT_EQ(kv_papan_baca(), teks);
    EXPECT_EQ(kv_papan_file_baca(), std::nullopt) << "a text is no file list";

    const std::int64_t lagi = kv_papan_nomor();
    const std::string milik = "dari program ✓ 🙂";
    kv_papan_atur(milik);
    EXPECT_EQ(xclipBaca(), milik);
    EXPECT_TRUE(tungguSampai([&] { return kv_papan_nomor() > lagi; }))
        << "our own change counts too";
  });
}

TEST_F(PapanX11Uji, DaftarFileMenyeberangSebagaiDaftarUri) {
  const fs::path a = f_ / "laporan akhir ü.txt", b = f_ / "Proyek #1";
  std::ofstream(a) << "isi";
  fs::create_directories(b);
  const std::string
      uriA = QUrl::fromLocalFile(QString::fromStdString(a.string())).toEncoded().toStdString(),
      uriB = QUrl::fromLocalFile(QString::fromStdString(b.string())).toEncoded().toStdString();
  ASSERT_NE(uriA.find("%20"), std::string::npos) << "the test covers an escaped name";
  diTugas([&] {
    const std::int64_t awal = kv_papan_nomor();
    xclipAtur("# disalin\r\n" + uriA + "\r\n" + uriB + "\r\n", "text/uri-list");
    EXPECT_TRUE(tungguSampai([&] { return kv_papan_nomor() > awal; }));
    EXPECT_EQ(kv_papan_file_baca(), (std::vector<std::filesystem::path>{a, b}));

    kv_papan_file_atur({b, "", a});
    const std::string uri = xclipBaca("text/uri-list");
    EXPECT_NE(uri.find(uriB), std::string::npos) << uri;
    EXPECT_LT(uri.find(uriB), uri.find(uriA)) << uri;
    EXPECT_EQ(xclipBaca("x-special/gnome-copied-files"), "copy\n" + uriB + "\n" + uriA);
    EXPECT_EQ(kv_papan_file_baca(), (std::vector<std::filesystem::path>{b, a}));
  });
}

}  // namespace
}  // namespace kavra

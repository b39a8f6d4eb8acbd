// The clipboard of the Qt shell on a real X server (Xvfb, the xcb platform), through the
// platform's clipboard operations, against another X client (xclip): texts both ways, and file
// lists as text/uri-list both ways. As in the program, the operations are called from a task
// other than the UI thread, which keeps running its event loop and owns the selection.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bantu/proses_uji.h"
#include "bantu/tunggu_uji.h"
#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/platform_uji.h"
#include "ui/qt/papan_qt.h"
#include "xvfb_uji.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A shell-quoted text.
std::string kutip(const std::string& s) {
  // Each single quote closes the quoted run, adds an escaped quote and opens a new run, e.g. it's
  // becomes 'it'\''s'.
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class PapanX11Uji : public ::testing::Test {
 protected:
  // One QApplication serves the whole suite. Without a display app_ stays null, and SetUp skips
  // every test.
  static void SetUpTestSuite() {
    const std::string tampilan = tampilanUji();
    if (tampilan.empty()) return;
    ::setenv("DISPLAY", tampilan.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication keeps referring to argc and argv, so they are static and outlive it.
    static int argc = 1;
    static char a0[] = "papan_x11_test";
    static char* argv[] = {a0, nullptr};
    app_ = new QApplication(argc, argv);
    // The clipboard provider needs the application and must be installed before any kv_papan_*
    // call.
    papan_ = std::make_shared<PapanQt>();
    pasangPapan(papan_);
  }
  static void TearDownTestSuite() {
    // Teardown runs in reverse order: the provider is unhooked and released while the application
    // still exists.
    pasangPapan(nullptr);
    papan_.reset();
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    if (!app_) GTEST_SKIP() << "no X server";
    // The directory name includes the process id, so concurrent runs use separate directories.
    f_ = fs::temp_directory_path() / ("kavra-papan-x11-" + std::to_string(::getpid()));
    fs::create_directories(f_);
  }
  void TearDown() override { fs::remove_all(f_); }

  // Runs `f` on a task of its own while this (the UI) thread runs the event loop.
  static void diTugas(const std::function<void()>& f) {
    // The UI thread pumps events in slices of up to 20 ms until the task sets selesai. The jthread
    // joins when it leaves scope, after the loop ends.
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
    // printf %s prints the text as given, so backslashes and percent signs in it are not
    // interpreted.
    auto [keluar, st] = jalankanSh("printf %s " + kutip(isi) + " | xclip -selection clipboard" + t +
                                   " >/dev/null 2>&1");
    ASSERT_EQ(st, 0) << keluar;
  }
  static std::string xclipBaca(const std::string& jenis = "") {
    const std::string t = jenis.empty() ? "" : " -t " + jenis;
    // timeout bounds a read whose selection owner never answers; only the command's output is
    // returned.
    return jalankanSh("timeout 10 xclip -selection clipboard -o" + t).first;
  }

  // Shared by every test of the suite; tests that swap the provider put papan_ back.
  static inline QApplication* app_ = nullptr;
  static inline std::shared_ptr<PapanQt> papan_;
  fs::path f_;
};

TEST_F(PapanX11Uji, TeksKlienLainTerlihatDanMilikKitaTerbacaKembali) {
  diTugas([] {
    // The change counter must rise when another client takes the clipboard, and again when we set
    // it ourselves.
    const std::int64_t awal = kv_papan_nomor();
    // Multi-byte UTF-8 text and an embedded newline must survive the trip both ways unchanged.
    const std::string teks = "halo dari xclip ✓ مرحبا 🙂\nbaris dua";
    xclipAtur(teks);
    EXPECT_TRUE(tungguSampai([&] { return kv_papan_nomor() > awal; })) << "the counter moves";
    EXPECT_EQ(kv_papan_baca(), teks);
    EXPECT_EQ(kv_papan_file_baca(), std::nullopt) << "a text is no file list";

    const std::int64_t lagi = kv_papan_nomor();
    const std::string milik = "dari program ✓ 🙂";
    kv_papan_atur(milik);
    // xclip's request is answered while diTugas keeps the UI loop running.
    EXPECT_EQ(xclipBaca(), milik);
    EXPECT_TRUE(tungguSampai([&] { return kv_papan_nomor() > lagi; }))
        << "our own change counts too";
  });
}

TEST_F(PapanX11Uji, DaftarFileMenyeberangSebagaiDaftarUri) {
  // A space and a non-ASCII letter in one name and a '#' in the other make the URIs need escaping.
  const fs::path a = f_ / "laporan akhir ü.txt", b = f_ / "Proyek #1";
  std::ofstream(a) << "isi";
  fs::create_directories(b);
  const std::string
      uriA = QUrl::fromLocalFile(QString::fromStdString(a.string())).toEncoded().toStdString(),
      uriB = QUrl::fromLocalFile(QString::fromStdString(b.string())).toEncoded().toStdString();
  ASSERT_NE(uriA.find("%20"), std::string::npos) << "the test covers an escaped name";
  diTugas([&] {
    const std::int64_t awal = kv_papan_nomor();
    // The list uses CRLF line ends and starts with a comment line; reading must skip the comment
    // and decode both URIs in order.
    xclipAtur("# disalin\r\n" + uriA + "\r\n" + uriB + "\r\n", "text/uri-list");
    EXPECT_TRUE(tungguSampai([&] { return kv_papan_nomor() > awal; }));
    EXPECT_EQ(kv_papan_file_baca(), (std::vector<std::filesystem::path>{a, b}));

    // The empty entry must be dropped and the order b, a kept, in text/uri-list and in the
    // copy-prefixed, LF-separated gnome list.
    kv_papan_file_atur({b, "", a});
    const std::string uri = xclipBaca("text/uri-list");
    EXPECT_NE(uri.find(uriB), std::string::npos) << uri;
    EXPECT_LT(uri.find(uriB), uri.find(uriA)) << uri;
    EXPECT_EQ(xclipBaca("x-special/gnome-copied-files"), "copy\n" + uriB + "\n" + uriA);
    EXPECT_EQ(kv_papan_file_baca(), (std::vector<std::filesystem::path>{b, a}));
  });
}

// Records what another X client reads from the clipboard at the moment the paste keystroke goes
// down: what the application receiving the paste would get.
class PlatformBacaSaatTempel : public PlatformUji {
 public:
  // baca_ reads what another client sees on the clipboard.
  explicit PlatformBacaSaatTempel(std::function<std::string()> baca) : baca_(std::move(baca)) {}
  void kirimKunci(const KunciAsli& e) override {
    // Only the press of wire code 86 is recorded; every key is still forwarded.
    if (e.kodeWire == 86 && e.turun) {
      // The slow external read happens before the lock is taken, so saatTempel is not held up by
      // it.
      std::string isi = baca_();
      std::lock_guard l(mu_);
      saatTempel_.push_back(std::move(isi));
    }
    PlatformUji::kirimKunci(e);
  }
  // Returns a copy taken under the lock, because kirimKunci runs on the pasting thread.
  std::vector<std::string> saatTempel() {
    std::lock_guard l(mu_);
    return saatTempel_;
  }

 private:
  std::function<std::string()> baca_;
  std::mutex mu_;
  std::vector<std::string> saatTempel_;
};

TEST_F(PapanX11Uji, UtasUISibukTidakPernahMenempelIsiLama) {
  // Every recorded read goes through xclip, so it reflects what the X server hands to other
  // clients.
  auto plat = std::make_shared<PlatformBacaSaatTempel>([] { return xclipBaca(); });
  pasangPlatform(plat);
  aturPengaturanSuntik({});  // the product's paste pause
  // Another program's secret is on the clipboard; the viewer pastes while the UI thread is busy.
  auto tempelSaatSibuk = [&](std::chrono::milliseconds sibuk, const std::string& teks) {
    diTugas([] {
      const std::int64_t awal = kv_papan_nomor();
      xclipAtur("rahasia program lain");
      EXPECT_TRUE(tungguSampai([&] { return kv_papan_nomor() > awal; }));
    });
    std::atomic<bool> selesai = false;
    bool hasil = false;
    std::jthread t([&] {
      hasil = kv_tempel(teks);
      selesai = true;
    });
    std::this_thread::sleep_for(sibuk);
    while (!selesai) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return hasil;
  };

  // A 300 ms stall with the default provider: the paste succeeds, and at key-down the clipboard
  // already holds the viewer's text, not the earlier secret.
  EXPECT_TRUE(tempelSaatSibuk(300ms, "teks dari penonton"));
  EXPECT_EQ(plat->saatTempel(), std::vector<std::string>{"teks dari penonton"});

  // Busy past the provider's limit: no keystroke, and the clipboard keeps what it held.
  auto cepat = std::make_shared<PapanQt>(std::chrono::milliseconds(100));
  pasangPapan(cepat);
  EXPECT_FALSE(tempelSaatSibuk(400ms, "terlambat"));
  // Late queued work runs before the record is counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(plat->saatTempel().size(), 1u);
  diTugas([] { EXPECT_EQ(xclipBaca(), "rahasia program lain"); });
  // The suite's provider is restored and the test platform removed, so later tests start clean.
  pasangPapan(papan_);
  pasangPlatform(nullptr);
}

// Another program that owns the clipboard with a text and the secret hint beside it, the way a
// password manager copies a password: it answers TARGETS, the text targets and the hint.
class PemilikRahasia {
 public:
  // Uses a connection of its own, apart from Qt's. It takes ownership of CLIPBOARD with a 1×1
  // window and serves requests on a thread until it is destroyed.
  PemilikRahasia(const std::string& tampilan, std::string teks, std::string petunjuk)
      : teks_(std::move(teks)), petunjuk_(std::move(petunjuk)) {
    c_ = xcb_connect(tampilan.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* layar = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    w_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w_, layar->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, layar->root_visual, 0, nullptr);
    papan_ = atom("CLIPBOARD");
    target_ = atom("TARGETS");
    utf8_ = atom("UTF8_STRING");
    polos_ = atom("text/plain;charset=utf-8");
    rahasia_ = atom("x-kde-passwordManagerHint");
    xcb_set_selection_owner(c_, w_, papan_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    // The thread starts only after ownership is taken and flushed.
    jalan_ = std::jthread([this](std::stop_token st) { layani(st); });
  }
  ~PemilikRahasia() {
    // Assigning an empty jthread requests stop and joins the serving thread, so it is no longer
    // using the connection when it is closed.
    jalan_ = {};
    xcb_disconnect(c_);
  }

 private:
  xcb_atom_t atom(const char* nama) {
    auto* r = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(nama)), nama), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  }
  void layani(std::stop_token st) {
    while (!st.stop_requested()) {
      // The 20 ms poll timeout bounds how long a stop request waits to be seen.
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      ::poll(&p, 1, 20);
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        // Only SelectionRequest is answered; every event is freed.
        if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
          jawab(*reinterpret_cast<xcb_selection_request_event_t*>(e));
        }
        std::free(e);
      }
    }
  }
  void jawab(const xcb_selection_request_event_t& r) {
    // A requestor that names no property gets the data in a property named after the target,
    // following the ICCCM rule for such requestors.
    xcb_atom_t sifat = r.property == xcb_atom_t{XCB_ATOM_NONE} ? r.target : r.property;
    if (r.target == target_) {
      // TARGETS lists four atoms in format 32, the hint among them.
      const xcb_atom_t daftar[] = {target_, utf8_, polos_, rahasia_};
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, sifat, XCB_ATOM_ATOM, 32, 4,
                          daftar);
    } else if (r.target == utf8_ || r.target == polos_ || r.target == rahasia_) {
      // The hint target is answered with petunjuk_, and both text targets with teks_.
      const std::string& isi = r.target == rahasia_ ? petunjuk_ : teks_;
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, sifat, r.target, 8,
                          static_cast<std::uint32_t>(isi.size()), isi.data());
    } else {
      // An unsupported target is refused by notifying with property None.
      sifat = XCB_ATOM_NONE;
    }
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r.time;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = sifat;
    // With an empty event mask the notify goes to the client that created the requestor window.
    xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(c_);
  }

  std::string teks_, petunjuk_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t w_ = 0;
  xcb_atom_t papan_ = 0, target_ = 0, utf8_ = 0, polos_ = 0, rahasia_ = 0;
  std::jthread jalan_;
};

TEST_F(PapanX11Uji, TeksRahasiaProgramLainTidakTerbaca) {
  struct Kasus {
    const char* petunjuk;
    std::optional<std::string> harap;
  };
  // With hint "secret" the provider must report nothing although "sandi-123" is on the clipboard;
  // with "biasa" the text reads normally.
  const Kasus kasus[] = {{"secret", std::nullopt}, {"biasa", "bukan sandi"}};
  for (const auto& k : kasus) {
    diTugas([&] {
      const std::int64_t awal = kv_papan_nomor();
      // Constructing the owner takes the clipboard, which moves the counter.
      PemilikRahasia pemilik(tampilanUji(), k.harap ? *k.harap : "sandi-123", k.petunjuk);
      ASSERT_TRUE(tungguSampai([&] { return kv_papan_nomor() > awal; }));
      EXPECT_EQ(kv_papan_baca(), k.harap) << k.petunjuk;
      EXPECT_EQ(xclipBaca(), k.harap ? *k.harap : "sandi-123") << "the text itself is there";
      xclipAtur("sesudah");  // takes the clipboard back before the owner goes
    });
  }
}

}  // namespace
}  // namespace kavra

// The main window's shell offscreen: its size, name and menus, the close rule, the edit commands
// on the code field; the Qt clipboard from the UI thread and from other threads; the decision
// whether windows can be shown; and the hit-test edges shared by the views.
#include "ui/qt/jendela_utama.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QWindow>

#include <cstdlib>
#include <thread>

#include "bantu/layar_qt_uji.h"
#include "ui/qt/aplikasi.h"
#include "ui/qt/jembatan_qt.h"
#include "ui/qt/papan_qt.h"

namespace kavra {
namespace {

class JendelaUtamaUji : public ::testing::Test {
 protected:
  // Every widget here needs the shared QApplication to exist first.
  void SetUp() override { uji::pastikanAplikasi(); }
};

// The menu item titled `teks` in the window's menu bar, or null.
QAction* cariAksi(JendelaUtama& w, const QString& teks) {
  // Searches every QMenu under the menu bar, so items of both menus are found; the first item with
  // a matching title wins.
  for (QMenu* m : w.menuBar()->findChildren<QMenu*>()) {
    for (QAction* a : m->actions()) {
      if (a->text() == teks) return a;
    }
  }
  return nullptr;
}

TEST_F(JendelaUtamaUji, JendelaTetapDenganMenuDanAturanTutup) {
  int ditutup = 0, keluar = 0;
  JendelaUtama w(
      AksiUtama{}, [&] { ++ditutup; }, [&] { ++keluar; });
  EXPECT_EQ(w.windowTitle().toStdString(), "Vevize Kavra");
  EXPECT_FALSE(w.windowIcon().isNull());
  // The view has a fixed 680×392 size, and the window takes its size from it.
  EXPECT_EQ(w.utama()->size(), QSize(680, 392));
  // setFixedSize(sizeHint()) makes the minimum and maximum equal.
  EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "the main window cannot be resized";

  struct Item {
    const char* teks;
    QKeySequence kunci;
  };
  const Item item[] = {
      {"Sembunyikan Vevize Kavra", QKeySequence(Qt::CTRL | Qt::Key_H)},
      {"Keluar dari Vevize Kavra", QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {"Potong", QKeySequence(Qt::CTRL | Qt::Key_X)},
      {"Salin", QKeySequence(Qt::CTRL | Qt::Key_C)},
      {"Tempel", QKeySequence(Qt::CTRL | Qt::Key_V)},
      {"Pilih semua", QKeySequence(Qt::CTRL | Qt::Key_A)},
  };
  for (const Item& i : item) {
    QAction* a = cariAksi(w, QString::fromUtf8(i.teks));
    ASSERT_NE(a, nullptr) << i.teks;
    EXPECT_EQ(a->shortcut(), i.kunci) << i.teks;
  }

  cariAksi(w, "Keluar dari Vevize Kavra")->trigger();
  EXPECT_EQ(keluar, 1);
  // Triggering the menu's quit runs only keluar; closeEvent is not involved.
  EXPECT_EQ(ditutup, 0) << "quitting skips the orderly close";
  w.show();
  // close() on the shown window sends closeEvent, which runs tutup exactly once.
  w.close();
  EXPECT_EQ(ditutup, 1);
}

TEST_F(JendelaUtamaUji, PerintahSuntingBekerjaPadaKolomKode) {
  JendelaUtama w(
      AksiUtama{}, [] {}, [] {});
  w.show();
  // The window must be active for focusWidget to report the line edit that the edit commands look
  // for.
  QApplication::setActiveWindow(&w);
  QLineEdit* isian = w.utama()->isian();
  isian->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), isian);
  QApplication::clipboard()->setText("123 456");
  cariAksi(w, "Tempel")->trigger();
  EXPECT_EQ(isian->text().toStdString(), "123 456");
  cariAksi(w, "Pilih semua")->trigger();
  // Select all, then cut, empties the field and puts its text back on the clipboard.
  cariAksi(w, "Potong")->trigger();
  EXPECT_EQ(isian->text().toStdString(), "");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "123 456");
}

TEST_F(JendelaUtamaUji, NaikDiAtasYangLainSaatPermintaanLaluKembali) {
  JendelaUtama w(
      AksiUtama{}, [] {}, [] {});
  w.show();
  // utamaDepan finds the window through the registered main view, so the view is registered here
  // and unregistered at the end.
  pasangUtama(w.utama());
  JembatanQt j{AksiLayar{}};
  w.showMinimized();
  // Called from another thread: the request is only queued, and nothing changes until
  // processEvents runs it.
  std::thread([&] { j.utamaDepan(1); }).join();
  QApplication::processEvents();
  ASSERT_NE(w.windowHandle(), nullptr);
  // The stay-on-top flag is set on the native window, and the minimised window is restored.
  EXPECT_TRUE(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(w.isMinimized());
  // With 0 only the flag is cleared; the window is neither minimised again nor hidden.
  j.utamaDepan(0);
  QApplication::processEvents();
  EXPECT_FALSE(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(w.isVisible());
  pasangUtama(nullptr);
}

TEST_F(JendelaUtamaUji, TeksDanFilePapanKlipDariUtasMana) {
  PapanQt papan(std::chrono::milliseconds(2000));
  const auto awal = papan.nomor();
  papan.atur("halo dunia");
  EXPECT_EQ(papan.baca(), std::optional<std::string>("halo dunia"));
  // Each write raises the change number.
  EXPECT_GT(papan.nomor(), awal);
  EXPECT_EQ(papan.fileBaca(), std::nullopt);

  // From another thread the call waits for the UI thread, which runs here meanwhile.
  std::optional<std::string> dibaca;
  std::optional<std::vector<std::filesystem::path>> file;
  bool selesai = false;
  std::thread t([&] {
    papan.fileAtur({"/tmp/a b.txt", "", "/tmp/folder"});
    file = papan.fileBaca();
    papan.atur("dari tugas");
    dibaca = papan.baca();
    selesai = true;
  });
  while (!selesai) QApplication::processEvents(QEventLoop::AllEvents, 10);
  t.join();
  // The empty path is dropped from the list that was set.
  EXPECT_EQ(file, (std::vector<std::filesystem::path>{"/tmp/a b.txt", "/tmp/folder"}));
  EXPECT_EQ(dibaca, std::optional<std::string>("dari tugas"));
  const QMimeData* d = QApplication::clipboard()->mimeData();
  EXPECT_EQ(d->text().toStdString(), "dari tugas");

  papan.fileAtur({"/tmp/x"});
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat("x-special/gnome-copied-files"));
  papan.fileAtur({""});
  // A list holding only an empty path counts as empty, and the clipboard then yields no files.
  EXPECT_EQ(papan.fileBaca(), std::nullopt) << "an empty list leaves the clipboard empty";

  // A UI thread that does not answer: reads answer at once from what it last saw; a write gives
  // up with false and is not made later either.
  papan.atur("sebelum");
  // A 50 ms limit, and this thread pumps no events while the worker runs, so every wait times out.
  PapanQt sibuk(std::chrono::milliseconds(50));
  std::optional<std::string> r;
  bool diatur = true, fileDiatur = true;
  std::thread([&] {
    r = sibuk.baca();
    diatur = sibuk.atur("terlambat");
    fileDiatur = sibuk.fileAtur({"/tmp/terlambat"});
  }).join();
  // The read answers at once with the last text seen on the UI thread.
  EXPECT_EQ(r, std::optional<std::string>("sebelum"));
  EXPECT_FALSE(diatur);
  EXPECT_FALSE(fileDiatur);
  QApplication::processEvents();
  // Even after events run, the timed-out writes never reach the clipboard.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "sebelum");
  EXPECT_EQ(sibuk.baca(), std::optional<std::string>("sebelum"));

  // A text its program marks as secret is never read.
  auto* rahasia = new QMimeData;
  rahasia->setText("sandi");
  rahasia->setData("x-kde-passwordManagerHint", "secret");
  QApplication::clipboard()->setMimeData(rahasia);
  // With the hint set to "secret", baca returns nothing even though the clipboard holds text; any
  // other hint value is read as usual.
  EXPECT_EQ(papan.baca(), std::nullopt);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "sandi");
  auto* biasa = new QMimeData;
  biasa->setText("biasa");
  biasa->setData("x-kde-passwordManagerHint", "other");
  QApplication::clipboard()->setMimeData(biasa);
  EXPECT_EQ(papan.baca(), std::optional<std::string>("biasa"));
}

TEST(BisaJendela, TampilanAtauPlatformLain) {
  struct Kasus {
    const char* qpa;
    bool x;
    bool harap;
  };
  // An unset platform follows X reachability; offscreen allows windows without X; xcb needs X; an
  // empty value with no X is refused.
  const Kasus kasus[] = {
      {nullptr, true, true}, {nullptr, false, false}, {"offscreen", false, true},
      {"xcb", false, false}, {"xcb", true, true},     {"", false, false},
  };
  // The variable is saved and restored afterwards so that later tests see the original platform.
  const char* lama = std::getenv("QT_QPA_PLATFORM");
  std::string simpan = lama ? lama : "";
  for (const Kasus& k : kasus) {
    if (k.qpa) {
      ::setenv("QT_QPA_PLATFORM", k.qpa, 1);
    } else {
      ::unsetenv("QT_QPA_PLATFORM");
    }
    std::string sebab;
    EXPECT_EQ(bisaJendela(k.x, "tampilan X \":9\" tidak bisa dibuka", sebab), k.harap)
        << (k.qpa ? k.qpa : "(unset)") << " " << k.x;
    if (!k.harap) {
      // When refused, sebab is sebabX passed through unchanged.
      EXPECT_EQ(sebab, "tampilan X \":9\" tidak bisa dibuka");
    }
  }
  if (lama) {
    ::setenv("QT_QPA_PLATFORM", simpan.c_str(), 1);
  } else {
    ::unsetenv("QT_QPA_PLATFORM");
  }
}

TEST(KenaTombol, TepiKiriDanAtasDiDalamKananDanBawahDiLuar) {
  std::vector<KVTombol> d = {{QRectF(10, 10, 20, 10), "a", "biru", {}},
                             {QRectF(25, 10, 20, 10), "b", "abu", {}}};
  struct Kasus {
    QPointF p;
    int harap;
  };
  // Buttons include their left and top edges and exclude their right and bottom edges. (30, 15)
  // lies past a's right edge and inside b; in the overlap, (27, 15) hits a because the first
  // button wins; (45, 15) and (20, 20) fall on excluded edges.
  const Kasus kasus[] = {{{10, 10}, 0},  {{29.9, 19.9}, 0}, {{30, 15}, 1},  {{27, 15}, 0},
                         {{45, 15}, -1}, {{20, 20}, -1},    {{9.9, 15}, -1}};
  for (const Kasus& k : kasus) EXPECT_EQ(kenaTombol(d, k.p), k.harap) << k.p.x() << "," << k.p.y();
}

}  // namespace
}  // namespace kavra

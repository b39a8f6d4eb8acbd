/*
 * Tests the viewer windows offscreen against a recording of the callbacks: placement and size, the
 * close rule by status, the toolbar's close button, closes from the logic and from the table going
 * away, and the bridge's queued calls from another thread, including skipping stale updates. Each
 * test gets a fresh table, and TearDown destroys it, so every window still open is deleted.
 */
#include "ui/qt/jendela_layar.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QScreen>

#include <thread>

#include "bantu/gambar_layar_uji.h"
#include "bantu/layar_qt_uji.h"
#include "ui/qt/jembatan_qt.h"

namespace kavra {
namespace {

using Daftar = std::vector<std::string>;

void proses() {
  // Five passes of up to 5 ms each, so work posted by work that ran in an earlier pass also runs.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

InfoLayar infoStatus(int status) {
  InfoLayar i;
  i.status = status;
  i.mutu = "otomatis";
  // Only status 2 carries centre text; status 2 also leaves the toolbar with a single Tutup
  // button.
  i.teksTengah = status == 2 ? "Vevize selesai: Ditolak oleh pengguna komputer itu" : "";
  return i;
}

class JendelaLayarUji : public ::testing::Test {
 protected:
  void SetUp() override { uji::pastikanAplikasi(); }
  void TearDown() override {
    // Destroying the table on the UI thread deletes any window still open before pending events
    // are flushed.
    tabel.reset();  // closes what is left
    proses();
  }
  uji::Rekaman rek;
  std::unique_ptr<TabelJendelaLayar> tabel = std::make_unique<TabelJendelaLayar>(rek.aksi());
};

TEST_F(JendelaLayarUji, TerbukaDiTengahEmpatPerLimaLayar) {
  KVLayar* v = tabel->buka(1, QString::fromUtf8("Kantor — Vevize Kavra"));
  ASSERT_EQ(tabel->layar(1), v);
  QWidget* w = v->window();
  const QRect V = w->screen()->availableGeometry();
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Kantor — Vevize Kavra"));
  // With no picture yet, the window keeps buka's truncated 0.8 size; this assumes the test screen
  // is large enough that the 560×320 floors do not apply.
  EXPECT_EQ(w->size(), QSize(int(V.width() * 0.8), int(V.height() * 0.8)));
  EXPECT_EQ(w->minimumSize(), QSize(560, 320));
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(v->info().teksTengah, "Menghubungkan…");

  // The first picture fits the window to it; a later size only rescales inside.
  v->aturGambar(uji::gambarPenuh(1920, 1080, 0x336699));
  // Same formula as KVLayar::sesuaikan, with 44 points for the toolbar: the picture shrinks to fit
  // 92% of the free area only when it would not fit, and the width never drops below 640.
  const double s = std::min({1.0, 0.92 * V.width() / 1920, 0.92 * V.height() / (1080 + 44)});
  EXPECT_NEAR(w->width(), std::max(1920 * s, 640.0), 1);
  EXPECT_NEAR(w->height(), 1080 * s + 44, 1);
  const QSize pas = w->size();
  v->aturGambar(uji::gambarPenuh(800, 600, 0x336699, 2));
  // Only the first picture calls sesuaikan, so a new picture size leaves the window's size alone.
  EXPECT_EQ(w->size(), pas);
}

TEST_F(JendelaLayarUji, AturanTutupMemutusJendelaHidupDanMenutupYangSelesai) {
  KVLayar* v = tabel->buka(2, "B — Vevize Kavra");
  QPointer<QWidget> w = v->window();
  v->aturInfo(infoStatus(1));
  // Status 1: closeEvent asks for Putus and ignores the close; the window stays in the table.
  EXPECT_FALSE(w->close());  // refused: the session is asked to stop
  EXPECT_EQ(rek.ambil(), (Daftar{"aksi 2 putus"}));
  EXPECT_EQ(tabel->layar(2), v);

  v->aturInfo(infoStatus(2));
  // Status 2: the close is accepted, the entry is removed and tutup is reported.
  EXPECT_TRUE(w->close());
  EXPECT_EQ(rek.ambil(), (Daftar{"tutup 2"}));
  EXPECT_EQ(tabel->layar(2), nullptr);
  proses();
  // WA_DeleteOnClose only schedules deleteLater, and processEvents outside an event loop does not
  // run deferred deletions, so they are flushed explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull()) << "the closed window is deleted";
}

TEST_F(JendelaLayarUji, TombolTutupJendelaSelesaiMenutupLewatAturanTutup) {
  KVLayar* v = tabel->buka(3, "C — Vevize Kavra");
  v->aturInfo(infoStatus(2));
  ASSERT_EQ(v->tombol().size(), 1u);
  // The single Tutup button closes the window, and that close goes through closeEvent, which
  // reports tutup.
  v->tombol()[0].aksi();
  EXPECT_EQ(rek.ambil(), (Daftar{"tutup 3"}));
  EXPECT_EQ(tabel->layar(3), nullptr);
}

TEST_F(JendelaLayarUji, MenutupDariLogikaTidakBertanya) {
  KVLayar* v = tabel->buka(1, "A — Vevize Kavra");
  v->aturInfo(infoStatus(1));
  tabel->tutup(1);
  EXPECT_EQ(tabel->layar(1), nullptr);
  // tutup removed the entry first, so the live session's closeEvent accepted without asking for
  // Putus.
  EXPECT_EQ(rek.ambil(), Daftar{});
  tabel->tutup(1);  // already gone: nothing
}

TEST_F(JendelaLayarUji, TabelYangPergiMenutupJendelanya) {
  QPointer<QWidget> a = tabel->buka(1, "A — Vevize Kavra")->window();
  QPointer<QWidget> b = tabel->buka(2, "B — Vevize Kavra")->window();
  tabel->layar(2)->aturInfo(infoStatus(1));  // live: a user's close would only ask to disconnect
  // The destructor deletes the windows directly rather than closing them, so no closeEvent rule
  // runs for either the idle or the live window.
  tabel.reset();
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
  EXPECT_EQ(rek.ambil(), Daftar{}) << "nothing asked of the logic";
}

TEST_F(JendelaLayarUji, PanggilanJembatanDariUtasLainBerlakuBerurutan) {
  JembatanQt j(rek.aksi());
  std::thread t([&j] {
    j.layarBuka(50, "Rumah — Vevize Kavra");
    InfoLayar i = infoStatus(1);
    i.info = "Rumah · Linux";
    i.nMon = 2;
    j.layarInfo(50, i);
    j.layarBingkai(50, std::make_shared<const GambarBaru>(uji::gambarPenuh(64, 32, 0x112233)));
    j.layarBingkai(50, std::make_shared<const GambarBaru>(
                           uji::gambarTambal(64, 32, {0, 0, 8, 8}, 0xFFFFFF, 2)));
    j.layarMonitor(50, {{"Monitor 1  64×32 (utama)", 0, true}});
    j.layarKursor(50, "text");
    j.layarBingkai(50, nullptr);  // ignored
  });
  t.join();
  // Every bridge call only queues work on this thread, so nothing exists until events run.
  EXPECT_EQ(j.jendela().layar(50), nullptr) << "nothing applies before the UI thread runs";
  proses();
  KVLayar* v = j.jendela().layar(50);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->window()->windowTitle(), QString::fromUtf8("Rumah — Vevize Kavra"));
  EXPECT_EQ(v->info().info, "Rumah · Linux");
  // Status 1 with two monitors, not full screen and no file request gives five buttons: Putuskan,
  // Layar penuh, Ctrl+Alt+Del, Mutu and Monitor.
  EXPECT_EQ(v->tombol().size(), 5u);
  // The 8×8 patch at the origin, numbered 2, lands over the whole picture; pixel (8, 8) lies
  // outside it and keeps the whole picture's colour.
  EXPECT_EQ(v->gambar().pixelColor(0, 0), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(v->gambar().pixelColor(8, 8), QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(v->kursorCSS(), "text");
  EXPECT_EQ(v->buatMenuMonitor()->actions().size(), 1);

  // Behind a queued whole picture, the updates queued before it are skipped.
  const long long sebelum = v->jumlahGambar();
  std::thread t2([&j] {
    j.layarBingkai(50, std::make_shared<const GambarBaru>(uji::gambarPenuh(64, 32, 0xFF0000, 3)));
    j.layarBingkai(50, std::make_shared<const GambarBaru>(
                           uji::gambarTambal(64, 32, {8, 8, 8, 8}, 0x00FF00, 4)));
    j.layarBingkai(50, std::make_shared<const GambarBaru>(uji::gambarPenuh(64, 32, 0x0000FF, 5)));
    j.layarBingkai(50, std::make_shared<const GambarBaru>(
                           uji::gambarTambal(64, 32, {0, 0, 8, 8}, 0xFFFFFF, 6)));
  });
  t2.join();
  proses();
  // All four are queued before the UI runs, and catatPenuh ends at 5 as the newest whole picture.
  // Updates 3 and 4 are older and skipped, so only 5 and 6 are applied.
  EXPECT_EQ(v->jumlahGambar() - sebelum, 2);
  EXPECT_EQ(v->gambar().pixelColor(0, 0), QColor(0xFF, 0xFF, 0xFF));
  // Pixel (8, 8) shows picture 5 because patch 6 covers only columns and rows 0 to 7.
  EXPECT_EQ(v->gambar().pixelColor(8, 8), QColor(0x00, 0x00, 0xFF));

  // After closing, later calls for the number do nothing.
  j.layarTutup(50);
  // Queued after the close, which also dropped window 50's whole-picture number; the lookup of 50
  // fails, so both do nothing.
  j.layarInfo(50, infoStatus(2));
  j.layarBingkai(50, std::make_shared<const GambarBaru>(uji::gambarPenuh(64, 32, 0)));
  proses();
  EXPECT_EQ(j.jendela().layar(50), nullptr);
  EXPECT_EQ(j.jendela().jumlah(), 0);
}

}  // namespace
}  // namespace kavra

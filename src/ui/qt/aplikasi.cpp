/*
 * Runs the Qt application. It installs the Qt UI bridge, the clipboard and the main window, points
 * the settings' quit hook at the HentiApp, and runs the event loop with a one-second tick that
 * starts once the loop first turns. HentiApp and kv_app_jalan share two mutex-guarded flags: a
 * stop asked before the loop skips it, and one asked during it posts an exit. After the loop,
 * everything installed is removed again.
 */
#include "ui/qt/aplikasi.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "dasar/jembatan_ui.h"
#include "platform/platform.h"
#include "ui/pengaturan_ui.h"
#include "ui/qt/jembatan_qt.h"
#include "ui/qt/jendela_utama.h"
#include "ui/qt/lukis.h"
#include "ui/qt/papan_qt.h"

namespace kavra {

namespace {

// Centres the whole frame on the screen's available area; e.g. an area 1920 wide at x 0 and a
// frame 400 wide give x 760.
void pusatkan(QWidget& w) {
  if (QScreen* s = w.screen()) {
    QRect v = s->availableGeometry();
    QSize f = w.frameGeometry().size();
    w.move(v.x() + (v.width() - f.width()) / 2, v.y() + (v.height() - f.height()) / 2);
  }
}

}  // namespace

void HentiApp::henti() {
  std::lock_guard kunci(mu_);
  // Before the loop runs, or after it has ended, the request is only noted. kv_app_jalan reads it
  // under this lock and then skips exec.
  if (!jalan_) {
    diminta_ = true;
    return;
  }
  QMetaObject::invokeMethod(
      qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool bisaJendela(bool xTerjangkau, const std::string& sebabX, std::string& sebab) {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  std::string platform = qpa ? qpa : "";
  // An explicitly chosen non-X platform, such as offscreen, needs no X display. An unset value or
  // xcb falls through to the reachability check.
  if (!platform.empty() && !platform.starts_with("xcb")) return true;
  if (xTerjangkau) return true;
  sebab = sebabX.empty() ? "tampilan X tidak ada" : sebabX;
  return false;
}

int kv_app_jalan(int& argc, char** argv, BagianApp bagian, HentiApp& henti) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vevize Kavra"));
  QApplication::setDesktopFileName(QStringLiteral("vevize-kavra"));
  // Closing the main window ends the loop through `bagian.tutup`, after its pause; viewer
  // windows come and go without ending anything.
  QApplication::setQuitOnLastWindowClosed(false);
  muatFontKV();
  QApplication::setFont(fontKV(13));

  auto jembatan = std::make_shared<JembatanQt>(std::move(bagian.layar));
  pasangJembatanUI(jembatan);
  auto papanQt = std::make_shared<PapanQt>();
  pasangPapan(papanQt);
  PengaturanUI atur = pengaturanUI();
  atur.keluar = [&henti] { henti.henti(); };
  aturPengaturanUI(atur);

  JendelaUtama jendela(std::move(bagian.utama), bagian.tutup, [] { QCoreApplication::exit(0); });
  QApplication::setWindowIcon(ikonKV());
  pasangUtama(jendela.utama());
  pusatkan(jendela);
  jendela.show();
  // The offscreen platform (tests) has no stacking order to change.
  if (QGuiApplication::platformName() != QStringLiteral("offscreen")) jendela.raise();
  jendela.activateWindow();
  jendela.utama()->isian()->setFocus(Qt::OtherFocusReason);

  QTimer tik;
  QObject::connect(&tik, &QTimer::timeout, [&bagian] {
    if (bagian.tik) bagian.tik();
  });
  // Runs only once the loop processes events, so the tick and the siap callback never start before
  // that.
  QTimer::singleShot(0, &jendela, [&jendela, &tik, &bagian] {
    jendela.activateWindow();
    tik.start(1000);
    if (bagian.siap) bagian.siap();
  });

  bool jalan;
  {
    std::lock_guard kunci(henti.mu_);
    jalan = henti.jalan_ = !henti.diminta_;
  }
  int kode = jalan ? QApplication::exec() : 0;
  {
    std::lock_guard kunci(henti.mu_);
    henti.jalan_ = false;
  }
  tik.stop();
  pasangUtama(nullptr);
  pasangPapan(nullptr);
  pasangJembatanUI(nullptr);
  // Tasks still running after the loop must not reach into the gone loop.
  atur.keluar = nullptr;
  aturPengaturanUI(atur);
  return kode;
}

}  // namespace kavra

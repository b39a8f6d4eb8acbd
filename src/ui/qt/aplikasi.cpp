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
#include "ui/utama.h"

namespace kavra {

namespace {

// Whether the loop runs, and a stop asked before it did. Never destroyed: a signal may come
// while the process ends.
struct KeadaanApp {
  std::mutex mu;
  bool jalan = false;
  bool diminta = false;
};
KeadaanApp& keadaan() {
  static auto* k = new KeadaanApp;
  return *k;
}

void pusatkan(QWidget& w) {
  if (QScreen* s = w.screen()) {
    QRect v = s->availableGeometry();
    QSize f = w.frameGeometry().size();
    w.move(v.x() + (v.width() - f.width()) / 2, v.y() + (v.height() - f.height()) / 2);
  }
}

}  // namespace

void kv_app_henti() {
  KeadaanApp& k = keadaan();
  std::lock_guard kunci(k.mu);
  if (!k.jalan) {
    k.diminta = true;
    return;
  }
  QMetaObject::invokeMethod(
      qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool bisaJendela(bool xTerjangkau, const std::string& sebabX, std::string& sebab) {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  std::string platform = qpa ? qpa : "";
  if (!platform.empty() && !platform.starts_with("xcb")) return true;
  if (xTerjangkau) return true;
  sebab = sebabX.empty() ? "tampilan X tidak ada" : sebabX;
  return false;
}

int kv_app_jalan(int& argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vevize Kavra"));
  QApplication::setDesktopFileName(QStringLiteral("vevize-kavra"));
  // Closing the main window ends the process through goKeluar, after its pause; viewer windows
  // come and go without ending anything.
  QApplication::setQuitOnLastWindowClosed(false);
  muatFontKV();
  QApplication::setFont(fontKV(13));

  auto jembatan = std::make_shared<JembatanQt>(aksiLayarAsli());
  pasangJembatanUI(jembatan);
  auto papanQt = std::make_shared<PapanQt>();
  pasangPapan(papanQt);
  PengaturanUI atur = pengaturanUI();
  atur.keluar = [] { kv_app_henti(); };
  aturPengaturanUI(atur);

  JendelaUtama jendela(aksiUtamaAsli(), goKeluar, [] { QCoreApplication::exit(0); });
  QApplication::setWindowIcon(ikonKV());
  pasangUtama(jendela.utama());
  pusatkan(jendela);
  jendela.show();
  // The offscreen platform (tests) has no stacking order to change.
  if (QGuiApplication::platformName() != QStringLiteral("offscreen")) jendela.raise();
  jendela.activateWindow();
  jendela.utama()->isian()->setFocus(Qt::OtherFocusReason);

  QTimer tik;
  QObject::connect(&tik, &QTimer::timeout, [] { goTik(); });
  QTimer::singleShot(0, &jendela, [&jendela, &tik] {
    jendela.activateWindow();
    tik.start(1000);
    goSiap();
  });

  bool jalan;
  {
    std::lock_guard kunci(keadaan().mu);
    jalan = keadaan().jalan = !keadaan().diminta;
  }
  int kode = jalan ? QApplication::exec() : 0;
  {
    std::lock_guard kunci(keadaan().mu);
    keadaan().jalan = false;
  }
  tik.stop();
  pasangUtama(nullptr);
  pasangPapan(nullptr);
  pasangJembatanUI(nullptr);
  return kode;
}

}  // namespace kavra

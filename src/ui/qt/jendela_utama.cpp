/*
 * Builds the main window: a fixed-size frame around the KVUtama view, an application icon painted
 * at several sizes, and two menus. The application menu minimises the visible top-level windows or
 * runs the quit callback. The edit commands act on whichever QLineEdit has focus and do nothing
 * elsewhere. A user's close runs tutup and is accepted; the menu's quit command does not pass
 * through closeEvent.
 */
#include "ui/qt/jendela_utama.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/qt/lukis.h"

namespace kavra {

namespace {

// The edit command `f` on the focused line edit, if any.
void diIsian(const std::function<void(QLineEdit*)>& f) {
  // qobject_cast yields null when no widget has focus or the focused widget is not a line edit, so
  // the command is skipped.
  if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) f(e);
}

QPixmap gambarIkon(int sisi) {
  QPixmap px(sisi, sisi);
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The logo is drawn on a 36-point square; scale it to the icon's size.
  p.scale(sisi / 36.0, sisi / 36.0);
  QPainterPath kotak;
  kotak.addRoundedRect(QRectF(0, 0, 36, 36), 10, 10);
  // The 36-point coordinates below are scaled by p.scale, so every size is drawn from the same
  // shapes.
  p.fillPath(kotak, QColor("#2563EB"));
  QPainterPath layar;
  layar.addRoundedRect(QRectF(7, 7, 22, 15), 3, 3);
  p.setPen(QPen(Qt::white, 2.2));
  p.drawPath(layar);
  p.fillRect(QRectF(16.5, 22, 3, 5), Qt::white);
  p.fillRect(QRectF(12, 27, 12, 2.2), Qt::white);
  return px;
}

}  // namespace

QIcon ikonKV() {
  QIcon ikon;
  // One pixmap per size lets Qt pick a sharp image for each use instead of rescaling a single
  // bitmap.
  for (int s : {16, 24, 32, 48, 64, 128, 256}) ikon.addPixmap(gambarIkon(s));
  return ikon;
}

JendelaUtama::JendelaUtama(AksiUtama aksi, std::function<void()> tutup,
                           std::function<void()> keluar)
    : tutup_(std::move(tutup)) {
  setWindowTitle(QStringLiteral("Vevize Kavra"));
  setWindowIcon(ikonKV());
  // There is no maximise hint, in line with the fixed size set at the end of the constructor.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  utama_ = new KVUtama(std::move(aksi), this);
  setCentralWidget(utama_);
  buatMenu(std::move(keluar));
  // The view is fixed; the window follows it (menu bar included) and cannot be resized.
  setFixedSize(sizeHint());
}

void JendelaUtama::buatMenu(std::function<void()> keluar) {
  QMenu* app = menuBar()->addMenu(QStringLiteral("&Vevize Kavra"));
  QAction* sembunyi = app->addAction(QStringLiteral("Sembunyikan Vevize Kavra"), [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Only visible windows are minimised; hidden ones are left as they are.
      if (w->isVisible()) w->showMinimized();
    }
  });
  sembunyi->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  app->addSeparator();
  QAction* akhir = app->addAction(QStringLiteral("Keluar dari Vevize Kavra"), std::move(keluar));
  akhir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  struct Perintah {
    const char* teks;
    QKeySequence::StandardKey kunci;
    std::function<void(QLineEdit*)> f;
  };
  for (const Perintah& p :
       {Perintah{"Potong", QKeySequence::Cut, [](QLineEdit* e) { e->cut(); }},
        Perintah{"Salin", QKeySequence::Copy, [](QLineEdit* e) { e->copy(); }},
        Perintah{"Tempel", QKeySequence::Paste, [](QLineEdit* e) { e->paste(); }},
        Perintah{"Pilih semua", QKeySequence::SelectAll, [](QLineEdit* e) { e->selectAll(); }}}) {
    // Each action holds its own copy of the command and looks up the focused line edit only when
    // triggered.
    QAction* a = edit->addAction(QString::fromUtf8(p.teks), [f = p.f] { diIsian(f); });
    // Standard keys resolve to the platform's bindings, e.g. Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A in
    // the tests.
    a->setShortcut(p.kunci);
  }
}

void JendelaUtama::closeEvent(QCloseEvent* e) {
  // An empty tutup is allowed; the close is accepted either way.
  if (tutup_) tutup_();
  e->accept();
}

}  // namespace kavra

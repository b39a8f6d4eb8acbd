/*
 * Implements the viewer-window table and its windows. buka makes a JendelaLayar, centres it at 0.8
 * of the primary screen's free area and stores its view under its number. layar reads entries
 * through QPointer, so a window deleted elsewhere counts as absent and its entry is pruned. Every
 * close passes through closeEvent, which checks the table and the view's status. tutup removes the
 * entry before closing, so that close is accepted without calling the logic.
 */
#include "ui/qt/jendela_layar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <map>

#include "ui/qt/pintasan_wayland.h"

namespace kavra {

TabelJendelaLayar::TabelJendelaLayar(AksiLayar aksi) : aksi_(std::move(aksi)) {}

TabelJendelaLayar::~TabelJendelaLayar() {
  // Widgets go on the UI thread only; anywhere else (the last user of the seam let go of it
  // late) the windows are left to the application.
  auto* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  for (auto& [n, v] : isi_) {
    // Deleting the top-level window also deletes the view, which is its child; entries already
    // nulled by QPointer are skipped.
    if (v) delete v->window();
  }
}

KVLayar* TabelJendelaLayar::layar(int n) {
  auto it = isi_.find(n);
  if (it == isi_.end()) return nullptr;
  if (!it->second) {
    isi_.erase(it);  // the window went away without passing through the table
    return nullptr;
  }
  return it->second.data();
}

bool TabelJendelaLayar::hapus(int n) { return isi_.erase(n) > 0; }

int TabelJendelaLayar::jumlah() const {
  int n = 0;
  // Counts only entries whose view still exists; stale entries that layar has not yet pruned are
  // skipped.
  for (const auto& [k, v] : isi_) n += v ? 1 : 0;
  return n;
}

JendelaLayar::JendelaLayar(int n, const QString& judul, AksiLayar aksi, TabelJendelaLayar& tabel)
    : layar_(new KVLayar(n, std::move(aksi), this)), tabel_(tabel) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(judul);
  setMinimumSize(560, 320);
  auto* tata = new QVBoxLayout(this);
  tata->setContentsMargins(0, 0, 0, 0);
  tata->setSpacing(0);
  tata->addWidget(layar_);
  new PintasanWayland(this);  // desktop shortcuts go to the remote while shown on Wayland
}

void JendelaLayar::closeEvent(QCloseEvent* e) {
  const int n = layar_->idSesi();
  // The table no longer maps n to this view (tutup already removed it), so the close goes through
  // without involving the logic.
  if (tabel_.layar(n) != layar_) {
    e->accept();
    return;
  }
  if (layar_->status() == 2) {
    // The entry goes first, then the logic hears tutup(n); WA_DeleteOnClose then deletes the
    // window.
    tabel_.hapus(n);
    layar_->aksiLayar().tutup(n);
    e->accept();
    return;
  }
  // Any other status: ask for Putus and refuse the close; a later close, once the status is 2, is
  // accepted.
  layar_->aksiLayar().aksi(n, {.aksi = AksiBilah::Putus});
  e->ignore();
}

void JendelaLayar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange) layar_->update(0, 0, layar_->width(), kTinggiBilah);
  QWidget::changeEvent(e);
}

KVLayar* TabelJendelaLayar::buka(int n, const QString& judul) {
  if (KVLayar* ada = layar(n)) {
    ada->window()->raise();
    return ada;
  }
  auto* w = new JendelaLayar(n, judul, aksi_, *this);
  QScreen* layar = QGuiApplication::primaryScreen();
  // Example: a 1920×1080 free area gives a 1536×864 window; the 560×320 floors matter only for
  // areas under 700×400.
  const QRect V = layar ? layar->availableGeometry() : QRect(0, 0, 1280, 800);
  w->resize(std::max(560, int(V.width() * 0.8)), std::max(320, int(V.height() * 0.8)));
  w->move(V.x() + (V.width() - w->width()) / 2, V.y() + (V.height() - w->height()) / 2);
  isi_[n] = w->layar();
  w->show();
  w->raise();
  w->activateWindow();
  w->layar()->setFocus(Qt::OtherFocusReason);
  return w->layar();
}

void TabelJendelaLayar::tutup(int n) {
  KVLayar* v = layar(n);
  // Removing the entry before close() makes closeEvent see the mismatch and accept without asking.
  hapus(n);
  if (v) v->window()->close();
}

}  // namespace kavra

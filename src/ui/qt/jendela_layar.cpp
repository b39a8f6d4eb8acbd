#include "ui/qt/jendela_layar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <map>

#include "ui/qt/pintasan_wayland.h"

namespace kavra {
namespace {

std::map<int, QPointer<KVLayar>>& tabel() {
  static std::map<int, QPointer<KVLayar>> t;
  return t;
}

}  // namespace

KVLayar* layarAsli(int n) {
  auto it = tabel().find(n);
  if (it == tabel().end()) return nullptr;
  if (!it->second) {
    tabel().erase(it);  // the window went away without passing through the table
    return nullptr;
  }
  return it->second.data();
}

bool hapusLayarAsli(int n) { return tabel().erase(n) > 0; }

int jumlahLayarAsli() {
  int n = 0;
  for (const auto& [k, v] : tabel()) n += v ? 1 : 0;
  return n;
}

JendelaLayar::JendelaLayar(int n, const QString& judul, AksiLayar aksi)
    : layar_(new KVLayar(n, std::move(aksi), this)) {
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
  if (layarAsli(n) != layar_) {
    e->accept();
    return;
  }
  if (layar_->status() == 2) {
    hapusLayarAsli(n);
    layar_->aksiLayar().tutup(n);
    e->accept();
    return;
  }
  layar_->aksiLayar().aksi(n, "putus");
  e->ignore();
}

void JendelaLayar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange) layar_->update(0, 0, layar_->width(), kTinggiBilah);
  QWidget::changeEvent(e);
}

KVLayar* bukaJendelaLayar(int n, const QString& judul, AksiLayar aksi) {
  if (KVLayar* ada = layarAsli(n)) {
    ada->window()->raise();
    return ada;
  }
  auto* w = new JendelaLayar(n, judul, std::move(aksi));
  QScreen* layar = QGuiApplication::primaryScreen();
  const QRect V = layar ? layar->availableGeometry() : QRect(0, 0, 1280, 800);
  w->resize(std::max(560, int(V.width() * 0.8)), std::max(320, int(V.height() * 0.8)));
  w->move(V.x() + (V.width() - w->width()) / 2, V.y() + (V.height() - w->height()) / 2);
  tabel()[n] = w->layar();
  w->show();
  w->raise();
  w->activateWindow();
  w->layar()->setFocus(Qt::OtherFocusReason);
  return w->layar();
}

void tutupJendelaLayar(int n) {
  KVLayar* v = layarAsli(n);
  hapusLayarAsli(n);
  if (v) v->window()->close();
}

}  // namespace kavra

// The viewer-window half of JembatanQt: each operation copies its arguments and queues the work
// onto the UI thread, where a window number no longer in the table makes it do nothing.
#include <QMetaObject>

#include "ui/qt/jembatan_qt.h"

namespace kavra {

JembatanQt::JembatanQt(AksiLayar aksi, QObject* induk)
    : QObject(induk), jendela_(std::move(aksi)) {}

void JembatanQt::catatPenuh(int n, std::int64_t nomor) {
  std::lock_guard k(muPenuh_);
  auto& v = penuhTerakhir_[n];
  v = std::max(v, nomor);
}

bool JembatanQt::sudahUsang(int n, std::int64_t nomor) {
  std::lock_guard k(muPenuh_);
  auto it = penuhTerakhir_.find(n);
  return it != penuhTerakhir_.end() && nomor < it->second;
}

void JembatanQt::lupakanPenuh(int n) {
  std::lock_guard k(muPenuh_);
  penuhTerakhir_.erase(n);
}

void JembatanQt::layarBuka(int n, const std::string& judul) {
  QMetaObject::invokeMethod(
      this, [this, n, j = QString::fromStdString(judul)] { jendela_.buka(n, j); },
      Qt::QueuedConnection);
}

void JembatanQt::layarBingkai(int n, std::shared_ptr<const GambarBaru> g) {
  if (!g) return;
  if (g->penuh) catatPenuh(n, g->nomor);
  // The update is immutable once handed over, so the UI thread reads it without a copy.
  QMetaObject::invokeMethod(
      this,
      [this, n, g = std::move(g)] {
        if (sudahUsang(n, g->nomor)) return;
        if (KVLayar* v = jendela_.layar(n)) v->aturGambar(*g);
      },
      Qt::QueuedConnection);
}

void JembatanQt::layarInfo(int n, const InfoLayar& info) {
  QMetaObject::invokeMethod(
      this,
      [this, n, info] {
        if (KVLayar* v = jendela_.layar(n)) v->aturInfo(info);
      },
      Qt::QueuedConnection);
}

void JembatanQt::layarMonitor(int n, const std::vector<PilihanMonitor>& menu) {
  QMetaObject::invokeMethod(
      this,
      [this, n, menu] {
        if (KVLayar* v = jendela_.layar(n)) v->aturMonitor(menu);
      },
      Qt::QueuedConnection);
}

void JembatanQt::layarKursor(int n, const std::string& nama) {
  QMetaObject::invokeMethod(
      this,
      [this, n, t = QString::fromStdString(nama)] {
        if (KVLayar* v = jendela_.layar(n)) v->aturKursorRemote(t);
      },
      Qt::QueuedConnection);
}

void JembatanQt::layarTutup(int n) {
  QMetaObject::invokeMethod(
      this,
      [this, n] {
        jendela_.tutup(n);
        lupakanPenuh(n);
      },
      Qt::QueuedConnection);
}

}  // namespace kavra

// The viewer-window half of JembatanQt: each operation copies its arguments and queues the work
// onto the UI thread, where a window number no longer in the table makes it do nothing.
#include <QMetaObject>

#include <map>
#include <mutex>

#include "ui/qt/jembatan_qt.h"
#include "ui/qt/jendela_layar.h"

namespace kavra {
namespace {

// The newest whole picture queued per window. A whole picture replaces every pixel, so updates
// queued before it are skipped when the UI thread falls behind: the queue then holds at most one
// stale whole picture's worth of work instead of growing with every frame.
std::mutex muPenuh;
std::map<int, std::int64_t> penuhTerakhir;

void catatPenuh(int n, std::int64_t nomor) {
  std::lock_guard k(muPenuh);
  auto& v = penuhTerakhir[n];
  v = std::max(v, nomor);
}

bool sudahUsang(int n, std::int64_t nomor) {
  std::lock_guard k(muPenuh);
  auto it = penuhTerakhir.find(n);
  return it != penuhTerakhir.end() && nomor < it->second;
}

void lupakanPenuh(int n) {
  std::lock_guard k(muPenuh);
  penuhTerakhir.erase(n);
}

}  // namespace

void JembatanQt::layarBuka(int n, const std::string& judul) {
  QMetaObject::invokeMethod(
      this, [n, j = QString::fromStdString(judul)] { bukaJendelaLayar(n, j); },
      Qt::QueuedConnection);
}

void JembatanQt::layarBingkai(int n, std::shared_ptr<const GambarBaru> g) {
  if (!g) return;
  if (g->penuh) catatPenuh(n, g->nomor);
  // The update is immutable once handed over, so the UI thread reads it without a copy.
  QMetaObject::invokeMethod(
      this,
      [n, g = std::move(g)] {
        if (sudahUsang(n, g->nomor)) return;
        if (KVLayar* v = layarAsli(n)) v->aturGambar(*g);
      },
      Qt::QueuedConnection);
}

void JembatanQt::layarInfo(int n, const InfoLayar& info) {
  QMetaObject::invokeMethod(
      this,
      [n, info] {
        if (KVLayar* v = layarAsli(n)) v->aturInfo(info);
      },
      Qt::QueuedConnection);
}

void JembatanQt::layarMonitor(int n, const std::string& teks) {
  QMetaObject::invokeMethod(
      this,
      [n, t = QString::fromStdString(teks)] {
        if (KVLayar* v = layarAsli(n)) v->aturMonitor(t);
      },
      Qt::QueuedConnection);
}

void JembatanQt::layarKursor(int n, const std::string& nama) {
  QMetaObject::invokeMethod(
      this,
      [n, t = QString::fromStdString(nama)] {
        if (KVLayar* v = layarAsli(n)) v->aturKursorRemote(t);
      },
      Qt::QueuedConnection);
}

void JembatanQt::layarTutup(int n) {
  QMetaObject::invokeMethod(
      this,
      [n] {
        tutupJendelaLayar(n);
        lupakanPenuh(n);
      },
      Qt::QueuedConnection);
}

}  // namespace kavra

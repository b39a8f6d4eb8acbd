// The main-window half of JembatanQt: the model push, raising the window for a request, and the
// clipboard text.
#include <QApplication>
#include <QWindow>

#include "platform/platform.h"
#include "ui/qt/jembatan_qt.h"
#include "ui/qt/kv_utama.h"

namespace kavra {

void JembatanQt::utamaUbah(const ModelUtama& m) {
  QMetaObject::invokeMethod(
      this,
      [m] {
        if (KVUtama* v = utamaTerpasang()) v->aturModel(m);
      },
      Qt::QueuedConnection);
}

void JembatanQt::utamaDepan(int depan) {
  QMetaObject::invokeMethod(
      this,
      [depan] {
        KVUtama* v = utamaTerpasang();
        if (!v) return;
        QWidget* w = v->window();
        // Changing the flag on the native window keeps it mapped (the widget's own flags would
        // hide and recreate it).
        if (QWindow* h = w->windowHandle()) {
          h->setFlag(Qt::WindowStaysOnTopHint, depan != 0);
        }
        if (depan == 0) return;
        if (w->isMinimized()) w->showNormal();
        w->show();
        // The offscreen platform (tests) has no stacking order to change.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen")) w->raise();
        w->activateWindow();
        QApplication::alert(w, 0);
        QApplication::beep();
      },
      Qt::QueuedConnection);
}

void JembatanQt::salinTeks(const std::string& teks) { kv_papan_atur(teks); }

}  // namespace kavra

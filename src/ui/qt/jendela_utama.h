#pragma once
// The main window: the application's name and icon, a menu bar with the application and edit
// commands, and the fixed 680 × 392 main view under it. Closing it ends the application in
// order (sessions stopped with their notice, then the process ends). UI thread only.
#include <QMainWindow>

#include <functional>

#include "ui/qt/kv_utama.h"

namespace kavra {

class JendelaUtama : public QMainWindow {
  Q_OBJECT
 public:
  // `tutup` runs when the user closes the window (the controller's orderly quit); `keluar` is
  // the quit command of the menu.
  JendelaUtama(AksiUtama aksi, std::function<void()> tutup, std::function<void()> keluar);

  KVUtama* utama() const { return utama_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void buatMenu(std::function<void()> keluar);

  KVUtama* utama_ = nullptr;
  std::function<void()> tutup_;
};

// The application's icon: the header's logo, a white screen on a blue rounded square.
QIcon ikonKV();

}  // namespace kavra

#include "ui/qt/aksi_layar.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/platform.h"
#include "ui/layar.h"

namespace kavra {

AksiLayar aksiLayarAsli() {
  AksiLayar a;
  a.mouse = goLayarMouse;
  a.roda = goLayarRoda;
  a.tombol = goLayarTombol;
  a.tempel = goLayarTempel;
  a.tempelFile = goLayarTempelFile;
  a.aksi = goLayarAksi;
  a.tutup = goLayarTutup;
  a.papanFile = [] { return kv_papan_file_baca(); };
  a.papanTeks = []() -> QString {
    auto* papan = QGuiApplication::clipboard();
    return papan ? papan->text() : QString();
  };
  return a;
}

}  // namespace kavra

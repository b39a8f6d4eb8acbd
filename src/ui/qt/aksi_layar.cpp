/*
 * Binds each AksiLayar callback to the matching controller operation by capturing `this`, so the
 * controller must outlive every view holding the result. The two clipboard callbacks read the
 * local clipboards directly.
 */
#include "ui/qt/aksi_layar.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/platform.h"
#include "ui/layar.h"

namespace kavra {

AksiLayar PengendaliLayar::aksi() {
  AksiLayar a;
  a.mouse = [this](int n, const KejadianMouse& k) { mouse(n, k); };
  a.roda = [this](int n, int jumlah) { roda(n, jumlah); };
  a.tombol = [this](int n, const KejadianKunci& k) { kunci(n, k); };
  a.tempel = [this](int n, const std::string& teks) { tempel(n, teks); };
  a.tempelFile = [this](int n, const std::vector<std::filesystem::path>& jalur) {
    tempelFile(n, jalur);
  };
  a.aksi = [this](int n, const PerintahBilah& p) { perintah(n, p); };
  a.tutup = [this](int n) { tutup(n); };
  a.papanFile = [] { return kv_papan_file_baca(); };
  // With no clipboard object, it returns an empty string instead of dereferencing null.
  a.papanTeks = []() -> QString {
    auto* papan = QGuiApplication::clipboard();
    return papan ? papan->text() : QString();
  };
  return a;
}

}  // namespace kavra

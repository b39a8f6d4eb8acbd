#pragma once
// Test helpers for the viewer views: the application object the views need, and a set of
// AksiLayar callbacks that record every call as one line of text.
#include <QApplication>
#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/qt/aksi_layar.h"
#include "ui/qt/lukis.h"

namespace kavra::uji {

// The one QApplication of the test program (offscreen platform by default), with the font.
inline void pastikanAplikasi() {
  if (QApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  static int argc = 1;
  static char nama[] = "ui_qt_test";
  static char* argv[] = {nama, nullptr};
  new QApplication(argc, argv);  // lives until the program ends
  muatFontKV();
}

// A toolbar action as one word for the record: "putus", "mutu tetap:2", "monitor -1", ...
inline std::string teksPerintah(const PerintahBilah& p) {
  switch (p.aksi) {
    case AksiBilah::Putus:
      return "putus";
    case AksiBilah::Cad:
      return "cad";
    case AksiBilah::Ambil:
      return "ambil";
    case AksiBilah::Mutu:
      return "mutu " + std::string(p.mutu);
    case AksiBilah::Monitor:
      return "monitor " + std::to_string(p.monitor);
  }
  return "?";
}

// Records the calls of a view; the clipboard answers what the test sets. File lists are kept
// as they were handed over, in fileDitempel; the record line gives only their count.
struct Rekaman {
  std::vector<std::string> panggilan;
  std::vector<std::vector<std::filesystem::path>> fileDitempel;
  std::optional<std::vector<std::filesystem::path>> papanFile;
  QString papanTeks;

  AksiLayar aksi() {
    AksiLayar a;
    auto catat = [this](std::string s) { panggilan.push_back(std::move(s)); };
    a.mouse = [catat](int n, const KejadianMouse& k) {
      catat("mouse " + std::to_string(n) + " " + std::to_string(int(k.jenis)) + " " +
            std::to_string(k.x) + " " + std::to_string(k.y) + " " + std::to_string(int(k.tombol)));
    };
    a.roda = [catat](int n, int d) {
      catat("roda " + std::to_string(n) + " " + std::to_string(d));
    };
    a.tombol = [catat](int n, const KejadianKunci& k) {
      catat("tombol " + std::to_string(n) + " " + std::to_string(k.kode) + " " +
            std::to_string(int(k.lepas)));
    };
    a.tempel = [catat](int n, const std::string& t) {
      catat("tempel " + std::to_string(n) + " " + t);
    };
    a.tempelFile = [this, catat](int n, const std::vector<std::filesystem::path>& v) {
      fileDitempel.push_back(v);
      catat("tempelFile " + std::to_string(n) + " " + std::to_string(v.size()));
    };
    a.aksi = [catat](int n, const PerintahBilah& p) {
      catat("aksi " + std::to_string(n) + " " + teksPerintah(p));
    };
    a.tutup = [catat](int n) { catat("tutup " + std::to_string(n)); };
    a.papanFile = [this] { return papanFile; };
    a.papanTeks = [this] { return papanTeks; };
    return a;
  }
  std::vector<std::string> ambil() { return std::exchange(panggilan, {}); }
};

}  // namespace kavra::uji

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

// Records the calls of a view; the clipboard answers what the test sets.
struct Rekaman {
  std::vector<std::string> panggilan;
  std::optional<std::vector<std::filesystem::path>> papanFile;
  QString papanTeks;

  AksiLayar aksi() {
    AksiLayar a;
    auto catat = [this](std::string s) { panggilan.push_back(std::move(s)); };
    a.mouse = [catat](int n, int j, int x, int y, int b) {
      catat("mouse " + std::to_string(n) + " " + std::to_string(j) + " " + std::to_string(x) + " " +
            std::to_string(y) + " " + std::to_string(b));
    };
    a.roda = [catat](int n, int d) {
      catat("roda " + std::to_string(n) + " " + std::to_string(d));
    };
    a.tombol = [catat](int n, int k, int u) {
      catat("tombol " + std::to_string(n) + " " + std::to_string(k) + " " + std::to_string(u));
    };
    a.tempel = [catat](int n, const std::string& t) {
      catat("tempel " + std::to_string(n) + " " + t);
    };
    a.tempelFile = [catat](int n, const std::vector<std::filesystem::path>& v) {
      std::string t;  // one path a line, for the record only
      for (const auto& p : v) t += (t.empty() ? "" : "\n") + p.string();
      catat("tempelFile " + std::to_string(n) + " " + t);
    };
    a.aksi = [catat](int n, const std::string& t) { catat("aksi " + std::to_string(n) + " " + t); };
    a.tutup = [catat](int n) { catat("tutup " + std::to_string(n)); };
    a.papanFile = [this] { return papanFile; };
    a.papanTeks = [this] { return papanTeks; };
    return a;
  }
  std::vector<std::string> ambil() { return std::exchange(panggilan, {}); }
};

}  // namespace kavra::uji

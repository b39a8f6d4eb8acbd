#pragma once
// The Qt side of the UI seam. Each operation copies its arguments and queues the work onto the
// UI thread (a queued invocation on this object, which lives there), so calls from any thread
// apply in call order. The main-window operations live in jembatan_utama.cpp, the viewer-window
// operations in jembatan_layar.cpp.
#include <QObject>

#include "dasar/jembatan_ui.h"

namespace kavra {

class JembatanQt : public QObject, public JembatanUI {
  Q_OBJECT
 public:
  // Create on the UI thread after the QApplication exists.
  explicit JembatanQt(QObject* induk = nullptr);

  void utamaUbah(const ModelUtama& m) override;
  void utamaDepan(int depan) override;
  void salinTeks(const std::string& teks) override;

  void layarBuka(int n, const std::string& judul) override;
  void layarBingkai(int n, std::shared_ptr<const GambarBaru> g) override;
  void layarInfo(int n, const InfoLayar& info) override;
  void layarMonitor(int n, const std::string& teks) override;
  void layarKursor(int n, const std::string& nama) override;
  void layarTutup(int n) override;
};

}  // namespace kavra

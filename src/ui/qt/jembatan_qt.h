#pragma once
// The Qt side of the UI seam. Each operation copies its arguments and queues the work onto the
// UI thread (a queued invocation on this object, which lives there), so calls from any thread
// apply in call order. The main-window operations live in jembatan_utama.cpp, the viewer-window
// operations in jembatan_layar.cpp.
#include <QObject>

#include <cstdint>
#include <map>
#include <mutex>

#include "dasar/jembatan_ui.h"
#include "ui/qt/aksi_layar.h"
#include "ui/qt/jendela_layar.h"

namespace kavra {

class JembatanQt : public QObject, public JembatanUI {
  Q_OBJECT
 public:
  // Create on the UI thread after the QApplication exists. The viewer windows it opens call
  // `aksi`.
  explicit JembatanQt(AksiLayar aksi, QObject* induk = nullptr);

  void utamaUbah(const ModelUtama& m) override;
  void utamaDepan(int depan) override;
  void salinTeks(const std::string& teks) override;

  void layarBuka(int n, const std::string& judul) override;
  void layarBingkai(int n, std::shared_ptr<const GambarBaru> g) override;
  void layarInfo(int n, const InfoLayar& info) override;
  void layarMonitor(int n, const std::vector<PilihanMonitor>& menu) override;
  void layarKursor(int n, const std::string& nama) override;
  void layarTutup(int n) override;

  // The viewer windows it opened. UI thread only.
  TabelJendelaLayar& jendela() { return jendela_; }

 private:
  // Notes that a whole picture numbered `nomor` is queued for window n.
  void catatPenuh(int n, std::int64_t nomor);
  // A queued update numbered `nomor` is older than a whole picture queued after it.
  bool sudahUsang(int n, std::int64_t nomor);
  void lupakanPenuh(int n);

  TabelJendelaLayar jendela_;
  // The newest whole picture queued per window. A whole picture replaces every pixel, so updates
  // queued before it are skipped when the UI thread falls behind: the queue then holds at most
  // one stale whole picture's worth of work instead of growing with every frame.
  std::mutex muPenuh_;
  std::map<int, std::int64_t> penuhTerakhir_;
};

}  // namespace kavra

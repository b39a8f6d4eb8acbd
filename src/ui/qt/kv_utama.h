#pragma once
// The main view KVUtama: the whole content of the fixed 680 × 392 main window, drawn by code.
// Header, the left card (a request with countdown, the controller with "Putuskan", or this
// computer's code), the right card with the partner code field and "Hubungkan", and the footer.
// It draws the last model it was given and reports the user's actions through AksiUtama. UI
// thread only.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dasar/jembatan_ui.h"
#include "ui/qt/lukis.h"

namespace kavra {

class PengendaliUtama;

// What the main view's buttons and field call: the controller's operations (aksiUtama), or
// recording functions in tests.
struct AksiUtama {
  std::function<void(int)> jawabIzin;                 // "Izinkan" 1, "Tolak" 0
  std::function<void()> putuskan;                     // "Putuskan"
  std::function<void()> salinID;                      // "Salin ID"
  std::function<void(const std::string&)> hubungkan;  // "Hubungkan", Return in the field
  std::function<void()> pesanKananHapus;              // the field changed under a shown message
  std::function<void()> mintaIzin;                    // "Beri izin…"
  // How long the link reads "ID tersalin ✓" after a copy.
  std::chrono::milliseconds lamaTersalin{2000};
};
// The operations of `u`, which must outlive the view; "Beri izin…" asks the platform.
AksiUtama aksiUtama(PengendaliUtama& u);

class KVUtama : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLebar = 680;
  static constexpr int kTinggi = 392;

  explicit KVUtama(AksiUtama aksi, QWidget* induk = nullptr);

  // Takes a new model and redraws.
  void aturModel(const ModelUtama& m);
  const ModelUtama& model() const { return m_; }

  QLineEdit* isian() const { return isian_; }
  // The buttons of the last redraw, in the order created, and the hovered index (-1 none).
  const std::vector<KVTombol>& tombol() const { return tombol_; }
  int sorot() const { return sorot_; }
  // Index of the first button of the last redraw holding `titik`, or -1.
  int kena(const QPointF& titik) const { return kenaTombol(tombol_, titik); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void gambarKepala(QPainter& p);
  void gambarKartuKiri(QPainter& p);
  void gambarPanelIzin(QPainter& p);
  void gambarPanelRemote(QPainter& p);
  void gambarPanelKode(QPainter& p);
  void gambarPemberitahuan(QPainter& p);
  void gambarKartuKanan(QPainter& p);
  void gambarKaki(QPainter& p);
  void salinID();
  void aturSorot(int baru);
  bool sedangDisunting() const;

  AksiUtama aksi_;
  ModelUtama m_;
  QLineEdit* isian_ = nullptr;
  std::vector<KVTombol> tombol_;
  int sorot_ = -1;
  std::optional<std::chrono::steady_clock::time_point> disalin_;
};

// The view that kv_utama_ubah applies to, registered by the shell; none before (and after the
// view is gone). UI thread.
void pasangUtama(KVUtama* v);
KVUtama* utamaTerpasang();

// The view's texts derived from the model.
QString teksKode(const std::string& kode);             // "123 456", "· · ·" when empty
QString teksIzinKurang(int izinLayar, int izinAkses);  // the permission notice

}  // namespace kavra

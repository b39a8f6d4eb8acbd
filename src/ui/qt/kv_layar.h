#pragma once
// KVLayar: the custom-drawn view of a viewer window. A 44-point toolbar at the top (state dot,
// information line, buttons, quality and monitor pop-up menus), the remote picture fitted into
// the rest, a band with the end reason once the session ended, the remote pointer shape over the
// picture, and the input capture that turns pointer, wheel and keys into the calls of AksiLayar
// while the view is live. UI thread only.
#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <memory>
#include <vector>

#include "dasar/jembatan_ui.h"
#include "ui/qt/aksi_layar.h"
#include "ui/qt/lukis.h"
#include "ui/qt/masukan_layar.h"

class QMenu;

namespace kavra {

class KVLayar : public QWidget {
  Q_OBJECT
 public:
  KVLayar(int idSesi, AksiLayar aksi, QWidget* induk = nullptr);

  int idSesi() const { return idSesi_; }
  int status() const { return info_.status; }
  // Live: state 1 and a picture present. Input is forwarded only then.
  bool aktif() const;

  // New pixels: patches the picture with the changed rectangles (or replaces it when `penuh`),
  // scales only those rectangles into the display-sized copy and repaints only their scaled
  // rectangles. The first picture fits the window to it. A picture whose rectangles or pixels do
  // not add up is dropped.
  void aturGambar(const GambarBaru& g);
  // Toolbar information, state and middle text. Entering the ended state leaves full screen.
  void aturInfo(const InfoLayar& info);
  void aturMonitor(std::vector<PilihanMonitor> menu) { menuMon_ = std::move(menu); }
  // The remote pointer shape's name; applied at once when the window is active.
  void aturKursorRemote(const QString& nama);
  // Fits the window to the picture (not in full screen, not without a window).
  void sesuaikan();

  // Sets the pointer shape for a point of the view.
  void aturKursor(QPointF titik);
  // The pop-up menus, built from the current state; the caller owns them.
  std::unique_ptr<QMenu> buatMenuMutu();
  std::unique_ptr<QMenu> buatMenuMonitor();

  // Read by the window and by tests.
  const std::vector<KVTombol>& tombol() const { return tombol_; }
  QRect kotakGbr() const { return kotakGambar(width(), height(), lebar(), tinggi()); }
  const QImage& gambar() const { return gambar_; }
  // The picture at its drawn size in device pixels; null while it is drawn one to one, or
  // before the first paint at the current size. Rebuilt whole when that size or the picture's
  // changes.
  const QImage& gambarSkala() const { return skala_; }
  // Whole rescales of the display-sized copy so far (tests, benchmarks).
  long long jumlahSkalaPenuh() const { return jumlahSkalaPenuh_; }
  const InfoLayar& info() const { return info_; }
  const QString& kursorCSS() const { return kursorCSS_; }
  const AksiLayar& aksiLayar() const { return aksi_; }
  int lebar() const { return gambar_.width(); }
  int tinggi() const { return gambar_.height(); }
  // Paint events handled and picture updates applied so far (benchmarks, tests).
  long long jumlahLukis() const { return jumlahLukis_; }
  long long jumlahGambar() const { return jumlahGambar_; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Local files dropped on a live view are sent to the remote and pasted there, as with
  // Control+V.
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // Drawing (kv_layar.cpp).
  void susunTombol();
  void lukisBilah(QPainter& p);
  void lukisGambar(QPainter& p, const QRegion& wilayah);
  void tempelKotak(const GambarBaru& g, QRegion& ubah);
  QRect kotakTampil(const KotakPiksel& k) const;
  // The drawn size in device pixels of the picture rectangle R at `d` pixels a point.
  static QSize ukuranPeranti(const QRect& R, double d);
  // Whether the display-sized copy is the one to draw (the picture is shrunk to fit).
  bool pakaiSkala(QSize peranti) const;
  // Makes the display-sized copy match the current picture and drawn size at `d` pixels a
  // point, rescaling it whole if either changed; true when the copy is the one to draw.
  bool siapkanSkala(double d);
  void menuMutu();
  void menuMonitor();
  void aturSorot(int i);
  int kenaTombolDi(QPointF titik) const;
  bool layarPenuh() const;
  void alihLayarPenuh();

  // Input capture (kv_layar_masukan.cpp).
  void kirimMouse(QPointF titik, JenisMouse jenis, TombolMouse tombol);
  void tombolKunci(QKeyEvent* e, bool lepas);
  bool tempelPapan();
  void lepasPengubah();
  void perbaruiTangkap();

  int idSesi_;
  AksiLayar aksi_;
  QImage gambar_;  // the picture, Format_RGB32 (B G R A bytes), patched in place
  // The picture scaled to its drawn size in device pixels (devicePixelRatio set), kept in step
  // with gambar_ rectangle by rectangle; valid while skalaDari_ is the picture's size and its
  // own size the drawn size. Released when an update finds it stale.
  QImage skala_;
  QSize skalaDari_;
  long long jumlahSkalaPenuh_ = 0;
  // One helper thread for splitting large copies and rescales; it stays while the view lives,
  // so a frame wakes it instead of starting one (sooner scheduled on a busy machine).
  QThreadPool bantu_;
  InfoLayar info_;
  QString kursorCSS_ = QStringLiteral("default");
  std::vector<PilihanMonitor> menuMon_;
  std::vector<KVTombol> tombol_;
  double tepiTombol_ = 0;  // left edge of the leftmost button, where the information line ends
  int sorot_ = -1;
  long long jumlahLukis_ = 0;
  long long jumlahGambar_ = 0;

  int tekan_ = 0;          // buttons held over the view: 1 left, 2 middle, 4 right
  bool telanV_ = false;    // the next V release is swallowed (its press became a paste)
  bool telanTab_ = false;  // the next Tab release is swallowed (its press was Alt+Tab)
  bool superDitekan_ = false;
  bool tangkap_ = false;      // the keyboard is grabbed
  bool lepasAltTab_ = false;  // grab given up for Alt+Tab until the view is used again
  RodaLayar roda_;
};

}  // namespace kavra

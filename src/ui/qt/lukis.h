#pragma once
// The drawing rules shared by the custom-drawn views: the button record KVTombol with its
// styles, boxes and texts in the two text modes, and the application's font. UI thread only.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace kavra {

// One button of a custom-drawn view, rebuilt on every redraw; hit testing uses the list of the
// last redraw.
struct KVTombol {
  QRectF kotak;
  QString teks;
  QString gaya;                // "hijau", "merah", "bilahMerah", "biru", "bilah", "tautan", "abu"
  std::function<void()> aksi;  // may be empty
};

// Colours of a button style: fill (invalid for "tautan"), fill on hover, border (invalid for
// none) and label, normal and hovered.
struct WarnaGaya {
  QColor isi, isiSorot, garis, label, labelSorot;
};
WarnaGaya warnaGaya(const QString& gaya);

enum class Tebal { Biasa, Setengah, Tebal };
enum class Rata { Kiri, Tengah, Kanan };

// The application's font family at a size in points and a weight. The family is loaded once
// from a font file shipped by a Debian package (falls back to the system's sans serif).
QFont fontKV(double ukuran, Tebal tebal = Tebal::Biasa);
// Loads the application's font; call once after the QApplication exists.
void muatFontKV();

// A rounded box over `r` inset by 0.5 on every side, filled, with a 1-point border when `garis`
// is valid.
void gambarKotak(QPainter& p, const QRectF& r, double radius, const QColor& isi,
                 const QColor& garis = QColor());

// One-line mode: a single line, cut with an ellipsis when too long, centred vertically in `r`.
void gambarTeksSatu(QPainter& p, const QRectF& r, const QString& teks, double ukuran, Tebal tebal,
                    const QColor& warna, Rata rata = Rata::Kiri);
// Wrapping mode: wrapped at word boundaries from the top of `r`, the last visible line cut with
// an ellipsis.
void gambarTeksBungkus(QPainter& p, const QRectF& r, const QString& teks, double ukuran,
                       Tebal tebal, const QColor& warna, Rata rata = Rata::Kiri);

// A button at font size `ukuran` (12 in the viewer's toolbar, 13 in the main window).
void gambarTombol(QPainter& p, const KVTombol& t, bool sorot, double ukuran);
// A small padlock whose body sits in `r` (the shackle rises above it), for encrypted sessions.
void gambarGembok(QPainter& p, const QRectF& r, const QColor& warna);

// Width of a text in the application's font (for the quality button's width).
double lebarTeks(const QString& teks, double ukuran, Tebal tebal);

// Index of the first button whose rectangle holds `titik` (left and top edges inside, right
// and bottom edges outside), or -1.
int kenaTombol(const std::vector<KVTombol>& daftar, const QPointF& titik);

}  // namespace kavra

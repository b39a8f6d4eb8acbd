#pragma once
// The geometry and wheel rules of a viewer view's input: where the picture is drawn, how a view
// point maps to remote pixels, and how wheel movement adds up to whole notches. No widgets.
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <optional>

namespace kavra {

// Height of the toolbar at the top of a viewer view, in points.
inline constexpr int kTinggiBilah = 44;

// Where a picture of lebar × tinggi pixels is drawn in a view of W × H points: below the
// toolbar, scaled to fit but never enlarged, centred, in whole points. Empty (zero size) when
// there is no picture or no room.
QRect kotakGambar(int W, int H, int lebar, int tinggi);

// Maps a view point to remote pixels of a lebar × tinggi picture drawn at R. A point outside R
// (right and bottom edges outside) maps only when `jepit`, to the nearest edge pixel. None when
// R is empty, or the point is outside and not clamped.
std::optional<QPoint> keLayar(const QRect& R, int lebar, int tinggi, QPointF titik, bool jepit);

// Scroll units of one wheel event: the pixel delta when the device gives one (touchpads,
// precise wheels), else the angle delta scaled so that one classic notch (120) makes 100 units.
// Vertical only; positive scrolls toward the top of the content.
double unitRoda(QPoint pixelDelta, QPoint angleDelta);

// Wheel accumulation: 100 units make one notch, sent as 120; the remainder is kept for the
// next event and dropped when the direction changes.
class RodaLayar {
 public:
  // Adds `d` units; returns the amount to send (a multiple of 120) or 0 when nothing is due.
  int tambah(double d);
  double sisa() const { return roda_; }

 private:
  double roda_ = 0;
};

}  // namespace kavra

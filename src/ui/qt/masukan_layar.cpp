/*
 * Computes where a viewer view draws the remote picture and maps view points into its pixels. It
 * also accumulates wheel units into whole notches, with RodaLayar keeping the remainder between
 * calls.
 */
#include "ui/qt/masukan_layar.h"

#include <algorithm>
#include <cmath>

namespace kavra {

QRect kotakGambar(int W, int H, int lebar, int tinggi) {
  const int ruangT = H - kTinggiBilah;
  if (lebar <= 0 || tinggi <= 0 || W <= 0 || ruangT <= 0) return {};
  // The scale is the tighter fit, capped at 1. For example, 1920×1080 in 800×344 has 300 points of
  // room, so s = min(0.417, 0.278, 1) = 0.278, giving 533×300 at x = floor(267/2) = 133, y = 44.
  const double s = std::min({double(W) / lebar, double(ruangT) / tinggi, 1.0});
  // The small term keeps an exact fit from rounding down a point.
  const int w = int(std::floor(lebar * s + 1e-9));
  const int h = int(std::floor(tinggi * s + 1e-9));
  if (w <= 0 || h <= 0) return {};
  const int x = int(std::floor((W - w) / 2.0));
  const int y = int(std::floor((ruangT - h) / 2.0)) + kTinggiBilah;
  return {x, y, w, h};
}

std::optional<QPoint> keLayar(const QRect& R, int lebar, int tinggi, QPointF titik, bool jepit) {
  if (R.width() <= 0 || R.height() <= 0) return std::nullopt;
  double px = titik.x(), py = titik.y();
  const bool dalam =
      px >= R.x() && px < R.x() + R.width() && py >= R.y() && py < R.y() + R.height();
  if (!dalam) {
    if (!jepit) return std::nullopt;
    // Clamping to the last row and column keeps the result below lebar and tinggi; for example, x
    // = 1200 in a 1000-wide R clamps to 999 and maps to 1998 of 2000.
    px = std::clamp(px, double(R.x()), double(R.x() + R.width() - 1));
    py = std::clamp(py, double(R.y()), double(R.y() + R.height() - 1));
  }
  const double x = lebar * (px - R.x()) / R.width();
  const double y = tinggi * (py - R.y()) / R.height();
  return QPoint(int(std::trunc(x)), int(std::trunc(y)));
}

double unitRoda(QPoint pixelDelta, QPoint angleDelta) {
  if (!pixelDelta.isNull()) return pixelDelta.y();
  return angleDelta.y() * 100.0 / 120.0;
}

int RodaLayar::tambah(double d) {
  // A sign change drops the remainder so a reversal starts fresh. The trunc below rounds toward
  // zero, so both directions behave alike.
  if (roda_ * d < 0) roda_ = 0;
  roda_ += d;
  double n = std::trunc(roda_ / 100);
  if (n == 0) return 0;
  if (std::abs(n) > 100000) {  // a runaway device: send a bounded amount, keep nothing
    n = std::copysign(100000.0, n);
    roda_ = 0;
  } else {
    roda_ -= n * 100;
  }
  return int(n) * 120;
}

}  // namespace kavra

/*
 * Drawing helpers for the code-drawn views: a font family loaded once by muatFontKV and used by
 * fontKV, colour sets per button style, rounded boxes, a padlock, single-line elided text,
 * word-wrapped text capped to its rectangle, buttons, and hit-testing. Every text helper builds
 * its font through fontKV, so a size is always read as pixels and turned into points the same way.
 * A button is a KVTombol: gambarTombol draws it with the colours from warnaGaya, and kenaTombol
 * finds which button holds a point. Until muatFontKV finds a family, fontKV falls back to the
 * system's sans serif.
 */
#include "ui/qt/lukis.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QStringList>
#include <QTextLayout>

namespace kavra {

namespace {

// The loaded family; empty until muatFontKV ran (then the system's sans serif is used).
QString& keluargaKV() {
  // A function-local static, so it exists on first use and every helper reads and writes the same
  // family.
  static QString k;
  return k;
}

// Sizes are given in points of a 96-dpi screen, where a point is a pixel: 0.75 typographic
// points per pixel, so the same size draws the same pixels on every machine.
constexpr double kTitikPerPiksel = 0.75;

// Any Tebal other than Setengah or Tebal maps to normal weight.
int bobot(Tebal t) {
  switch (t) {
    case Tebal::Setengah:
      return QFont::DemiBold;
    case Tebal::Tebal:
      return QFont::Bold;
    default:
      return QFont::Normal;
  }
}

// Used only as the horizontal part of the flags passed to drawText in gambarTeksSatu.
Qt::Alignment arah(Rata r) {
  switch (r) {
    case Rata::Tengah:
      return Qt::AlignHCenter;
    case Rata::Kanan:
      return Qt::AlignRight;
    default:
      return Qt::AlignLeft;
  }
}

// Horizontal start of a line of width `w` inside `r`.
double mulaiX(const QRectF& r, double w, Rata rata) {
  // With r from x 10, width 100 and a line of width 40: Tengah starts at 10 + 60/2 = 40, Kanan at
  // 110 − 40 = 70, and anything else at 10.
  switch (rata) {
    case Rata::Tengah:
      return r.left() + (r.width() - w) / 2;
    case Rata::Kanan:
      return r.right() - w;
    default:
      return r.left();
  }
}

}  // namespace

// An unknown style falls through to the light grey set with a border and a dark label.
// "bilahMerah" shares red's colours. "tautan" leaves its fills and border as invalid QColors, so
// gambarKotak would draw nothing, and gambarTombol draws it as text only.
WarnaGaya warnaGaya(const QString& gaya) {
  const QColor putih(Qt::white);
  if (gaya == "hijau") return {QColor("#16A34A"), QColor("#15803D"), {}, putih, putih};
  if (gaya == "merah" || gaya == "bilahMerah") {
    return {QColor("#DC2626"), QColor("#B91C1C"), {}, putih, putih};
  }
  if (gaya == "biru") return {QColor("#2563EB"), QColor("#1D4ED8"), {}, putih, putih};
  if (gaya == "bilah") return {QColor("#1E3355"), QColor("#2B4570"), {}, putih, putih};
  if (gaya == "tautan") return {{}, {}, {}, QColor("#2563EB"), QColor("#1D4ED8")};
  const QColor gelap("#0F172A");
  return {QColor("#F1F5F9"), QColor("#E2E8F0"), QColor("#E2E8F0"), gelap, gelap};
}

// Tries two fixed DejaVu paths and skips any file the font database rejects (id < 0). The first
// family found is kept, and later files or later calls never replace it.
void muatFontKV() {
  static const char* const kBerkas[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  for (const char* b : kBerkas) {
    int id = QFontDatabase::addApplicationFont(QString::fromUtf8(b));
    if (id < 0) continue;
    QStringList k = QFontDatabase::applicationFontFamilies(id);
    if (!k.isEmpty() && keluargaKV().isEmpty()) keluargaKV() = k.first();
  }
}

// With no loaded family this asks for the generic "sans-serif" with a SansSerif hint, so the
// platform chooses the face.
QFont fontKV(double ukuran, Tebal tebal) {
  QFont f;
  if (keluargaKV().isEmpty()) {
    f.setStyleHint(QFont::SansSerif);
    f.setFamily(QStringLiteral("sans-serif"));
  } else {
    f.setFamily(keluargaKV());
  }
  // A size of 16 gives a 12-point font, which draws 16 pixels high on a 96-dpi screen.
  f.setPointSizeF(ukuran * kTitikPerPiksel);
  f.setWeight(static_cast<QFont::Weight>(bobot(tebal)));
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// r is the lock's body. The shackle is stroked above it, rising to r.top() − 0.75·width, so the
// caller must leave that much room above r. save/restore keeps the pen, brush and antialiasing
// from leaking to the caller.
void gambarGembok(QPainter& p, const QRectF& r, const QColor& warna) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const double w = r.width();
  p.setPen(QPen(warna, w * 0.16, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  QPainterPath busur;
  busur.moveTo(r.left() + w * 0.25, r.top());
  busur.lineTo(r.left() + w * 0.25, r.top() - w * 0.25);
  // The arc's ellipse spans r.top() − 0.75w to r.top() + 0.15w. Starting at 180° and sweeping
  // −180° draws its upper half from the left post to the right post.
  busur.arcTo(QRectF(r.left() + w * 0.25, r.top() - w * 0.75, w * 0.5, w * 0.9), 180, -180);
  busur.lineTo(r.left() + w * 0.75, r.top());
  p.drawPath(busur);
  QPainterPath badan;
  badan.addRoundedRect(r, w * 0.15, w * 0.15);
  p.fillPath(badan, warna);
  p.restore();
}

// The path is inset by half a pixel so a 1-pixel stroke lands on pixel centres inside r. An
// invalid isi or garis skips that part.
void gambarKotak(QPainter& p, const QRectF& r, double radius, const QColor& isi,
                 const QColor& garis) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath jalur;
  jalur.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  if (isi.isValid()) p.fillPath(jalur, isi);
  if (garis.isValid()) {
    p.setPen(QPen(garis, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(jalur);
  }
  p.restore();
}

// Draws nothing for empty text. Longer text is cut with an ellipsis to r's width and centred
// vertically by the font's height. Metrics are taken on the painter's device so the cut matches
// what is drawn.
void gambarTeksSatu(QPainter& p, const QRectF& r, const QString& teks, double ukuran, Tebal tebal,
                    const QColor& warna, Rata rata) {
  if (teks.isEmpty()) return;
  QFont f = fontKV(ukuran, tebal);
  QFontMetricsF fm(f, p.device());
  QString potong = fm.elidedText(teks, Qt::ElideRight, r.width());
  double tinggi = fm.height();
  QRectF baris(r.left(), r.top() + (r.height() - tinggi) / 2, r.width(), tinggi + 1);
  p.save();
  p.setFont(f);
  p.setPen(warna);
  p.drawText(baris, static_cast<int>(arah(rata) | Qt::AlignTop | Qt::TextSingleLine), potong);
  p.restore();
}

// Lays the text out with word wrap to r's width, keeps as many lines as fit r's height, and ends
// the last kept line with an ellipsis when text remains.
void gambarTeksBungkus(QPainter& p, const QRectF& r, const QString& teks, double ukuran,
                       Tebal tebal, const QColor& warna, Rata rata) {
  if (teks.isEmpty()) return;
  QFont f = fontKV(ukuran, tebal);
  QFontMetricsF fm(f, p.device());
  QTextLayout tata(teks, f, p.device());
  QTextOption opsi;
  opsi.setWrapMode(QTextOption::WordWrap);
  tata.setTextOption(opsi);
  // Lay the lines out until the next one would not fit; remember where each starts.
  struct Baris {
    int awal, panjang;
  };
  std::vector<Baris> daftar;
  bool sisa = false;
  double y = 0;
  tata.beginLayout();
  for (QTextLine l = tata.createLine(); l.isValid(); l = tata.createLine()) {
    l.setLineWidth(r.width());
    // The first line is always kept, even if taller than r. The 0.01 absorbs rounding. With a
    // height of 40 and lines of 18, two lines fit (36), the third would reach 54 and stops the
    // layout with sisa set.
    if (y + l.height() > r.height() + 0.01 && !daftar.empty()) {
      sisa = true;
      break;
    }
    daftar.push_back({l.textStart(), l.textLength()});
    y += l.height();
  }
  tata.endLayout();
  p.save();
  p.setFont(f);
  p.setPen(warna);
  double baseY = r.top();
  for (std::size_t i = 0; i < daftar.size(); ++i) {
    bool akhir = i + 1 == daftar.size();
    QString isi =
        akhir && sisa ? teks.mid(daftar[i].awal) : teks.mid(daftar[i].awal, daftar[i].panjang);
    isi = isi.trimmed();
    if (akhir && sisa) isi = fm.elidedText(isi + QChar(0x2026), Qt::ElideRight, r.width());
    double w = fm.horizontalAdvance(isi);
    // Each line is placed by its own measured width, so Tengah and Kanan align after trimming.
    // Baselines are top + ascent and step by the font's height, not by the QTextLine heights.
    p.drawText(QPointF(mulaiX(r, w, rata), baseY + fm.ascent()), isi);
    baseY += fm.height();
  }
  p.restore();
}

// Filled buttons get a rounded box of radius 9 with a centred semibold label. "tautan" gets only a
// left-aligned label, and sorot switches it to the hover label colour.
void gambarTombol(QPainter& p, const KVTombol& t, bool sorot, double ukuran) {
  WarnaGaya w = warnaGaya(t.gaya);
  QColor label = sorot ? w.labelSorot : w.label;
  if (t.gaya == "tautan") {
    gambarTeksSatu(p, t.kotak, t.teks, ukuran, Tebal::Setengah, label, Rata::Kiri);
    return;
  }
  gambarKotak(p, t.kotak, 9, sorot ? w.isiSorot : w.isi, w.garis);
  gambarTeksSatu(p, t.kotak, t.teks, ukuran, Tebal::Setengah, label, Rata::Tengah);
}

// Measures with the font fontKV gives for the same size and weight.
double lebarTeks(const QString& teks, double ukuran, Tebal tebal) {
  return QFontMetricsF(fontKV(ukuran, tebal)).horizontalAdvance(teks);
}

// The test is half-open: the left and top edges count, the right and bottom do not. For a box at x
// 42 with width 110, x 151.9 hits and 152 misses. When boxes overlap, the earliest in the list
// wins.
int kenaTombol(const std::vector<KVTombol>& daftar, const QPointF& titik) {
  for (std::size_t i = 0; i < daftar.size(); ++i) {
    const QRectF& k = daftar[i].kotak;
    if (titik.x() >= k.left() && titik.x() < k.left() + k.width() && titik.y() >= k.top() &&
        titik.y() < k.top() + k.height()) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace kavra

/*
 * Draws the app's main window as one fixed-size widget painted by hand: a header, a left card, a
 * right card with a partner-ID field, and a footer with a status dot. State arrives whole as a
 * ModelUtama through aturModel, and each paint draws from it. While painting, the draw methods
 * refill tombol_ with the clickable rectangles, so hover (sorot_), the cursor and release clicks
 * all refer to the most recent paint through kena. A click runs a callback from AksiUtama, which
 * aksiUtama wires to a PengendaliUtama. pasangUtama keeps a guarded pointer to the window so other
 * code can reach it.
 */
#include "ui/qt/kv_utama.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "platform/platform.h"
#include "ui/utama.h"

namespace kavra {

namespace {

const QColor kLatar("#F3F5F9");
const QColor kNavy("#0B1F3A");
const QColor kBiru("#2563EB");
const QColor kGarisKartu("#E2E8F0");
const QColor kGelap("#0F172A");
const QColor kSlate("#64748B");
const QColor kAbu("#94A3B8");
const QColor kLabelMuda("#9FB3D1");
const QColor kHijau("#16A34A");
const QColor kMerah("#DC2626");
const QColor kAmber("#D97706");
const QColor kIsiPemberitahuan("#FFFBEB");
const QColor kGarisPemberitahuan("#FDE68A");
const QColor kTeksPemberitahuan("#92400E");
const QColor kIsiPeriksa("#F1F5F9");

// The code box: a press anywhere in it focuses the field.
const QRectF kKotakKode(374, 156, 262, 52);

// fromStdString reads the bytes as UTF-8, so model strings must be UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A function-local QPointer clears itself when the widget is destroyed, so utamaTerpasang returns
// null instead of a dangling pointer.
QPointer<KVUtama>& utamaSimpan() {
  static QPointer<KVUtama> v;
  return v;
}

}  // namespace

// Every lambda captures u by reference, so the controller must outlive the window holding these
// callbacks. For jawabIzin, any nonzero value allows and zero refuses.
AksiUtama aksiUtama(PengendaliUtama& u) {
  AksiUtama a;
  a.jawabIzin = [&u](int izinkan) { u.jawabIzin(izinkan != 0); };
  a.putuskan = [&u] { u.putuskan(); };
  a.salinID = [&u] { u.salinID(); };
  a.hubungkan = [&u](const std::string& teks) { u.hubungkan(teks); };
  a.pesanKananHapus = [&u] { u.hapusPesanKanan(); };
  a.mintaIzin = kv_minta_izin;
  return a;
}

void pasangUtama(KVUtama* v) { utamaSimpan() = v; }
KVUtama* utamaTerpasang() { return utamaSimpan().data(); }

// An empty code shows placeholder dots. A six-character code is split three and three, e.g.
// "123456" becomes "123 456". Any other length is shown unchanged.
QString teksKode(const std::string& kode) {
  if (kode.empty()) return QString::fromUtf8("· · ·");
  if (kode.size() == 6) return q(kode.substr(0, 3) + " " + kode.substr(3));
  return q(kode);
}

// Names only what is missing. With izinLayar set, only Accessibility is missing. With just
// izinAkses set, Screen Recording is missing. With neither set, both are named.
QString teksIzinKurang(int izinLayar, int izinAkses) {
  QString apa = izinLayar   ? QStringLiteral("Aksesibilitas")
                : izinAkses ? QStringLiteral("Perekaman Layar")
                            : QStringLiteral("Perekaman Layar & Aksesibilitas");
  // The platform's name comes from the backend's text table ("Linux" on X11).
  return QStringLiteral("Agar komputer ini bisa diremote, %1 perlu izin %2 untuk Vevize Kavra.")
      .arg(QString::fromStdString(teksPlatform().nama), apa);
}

// The widget itself takes no focus, so the keyboard goes only to the line edit. Mouse tracking
// gives hover without a pressed button.
KVUtama::KVUtama(AksiUtama aksi, QWidget* induk) : QWidget(induk), aksi_(std::move(aksi)) {
  setFixedSize(kLebar, kTinggi);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);

  isian_ = new QLineEdit(this);
  isian_->setFrame(false);
  isian_->setFont(fontKV(24, Tebal::Tebal));
  isian_->setAlignment(Qt::AlignCenter);
  isian_->setPlaceholderText(QStringLiteral("000 000"));
  isian_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette pal = isian_->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, kNavy);
  pal.setColor(QPalette::PlaceholderText, kAbu);
  isian_->setPalette(pal);
  isian_->setAutoFillBackground(false);
  // This placement is temporary; gambarKartuKanan moves the field to 384,165 on every paint where
  // it differs.
  isian_->setGeometry(364, 166, 242, 34);
  // The filter repaints on the field's focus changes, so the code box border turns blue while
  // editing.
  isian_->installEventFilter(this);
  connect(isian_, &QLineEdit::textChanged, this, [this] {
    // Typing clears the right-card message only when no connection is in progress (sibuk == 0), so
    // an attempt's message stays while it runs.
    if (!m_.pesanKanan.empty() && m_.sibuk == 0 && aksi_.pesanKananHapus) {
      aksi_.pesanKananHapus();
    }
    update();
  });
  // Enter runs the same connect action as the Hubungkan button, with the raw field text.
  connect(isian_, &QLineEdit::returnPressed, this, [this] {
    if (aksi_.hubungkan) aksi_.hubungkan(isian_->text().toStdString());
  });
}

void KVUtama::aturModel(const ModelUtama& m) {
  m_ = m;
  update();
}

// Compares against the window's focus widget, so the box border follows whichever widget holds
// focus in this window.
bool KVUtama::sedangDisunting() const { return window()->focusWidget() == isian_; }

void KVUtama::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  // The list is rebuilt below in drawing order, so button indices are valid only until the next
  // paint.
  tombol_.clear();
  p.fillRect(rect(), kLatar);
  gambarKepala(p);
  gambarKartuKiri(p);
  gambarKartuKanan(p);
  gambarKaki(p);
  // The list can shrink between paints. For example, the request panel has three buttons (Izinkan,
  // Tolak, Hubungkan) and the session panel has two, so a hover index of 2 becomes -1.
  if (sorot_ >= static_cast<int>(tombol_.size())) sorot_ = -1;
  // Buttons are drawn last, on top of the cards they belong to.
  for (std::size_t i = 0; i < tombol_.size(); ++i) {
    gambarTombol(p, tombol_[i], static_cast<int>(i) == sorot_, 13);
  }
}

void KVUtama::gambarKepala(QPainter& p) {
  p.fillRect(QRectF(0, 0, width(), 64), kNavy);
  gambarKotak(p, QRectF(20, 14, 36, 36), 10, kBiru);
  // The logo's screen: a frame, its stand and its base.
  p.save();
  QPainterPath layar;
  layar.addRoundedRect(QRectF(27, 21, 22, 15), 3, 3);
  p.setPen(QPen(Qt::white, 2.2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(layar);
  p.fillRect(QRectF(36.5, 36, 3, 5), Qt::white);
  p.fillRect(QRectF(32, 41, 12, 2.2), Qt::white);
  p.restore();
  gambarTeksSatu(p, QRectF(68, 12, 300, 24), QStringLiteral("Vevize Kavra"), 17, Tebal::Tebal,
                 Qt::white);
  gambarTeksSatu(p, QRectF(68, 35, 360, 18),
                 QString::fromUtf8("Vevize desktop aman · Kavra Zidodi"), 11.5, Tebal::Biasa,
                 kLabelMuda);
}

void KVUtama::gambarKartuKiri(QPainter& p) {
  gambarKotak(p, QRectF(20, 84, 310, 244), 16, Qt::white, kGarisKartu);
  // Precedence is a pending request first, then an active session, then this computer's ID.
  if (!m_.izinNama.empty()) {
    gambarPanelIzin(p);
  } else if (!m_.remoteNama.empty()) {
    gambarPanelRemote(p);
  } else {
    gambarPanelKode(p);
  }
}

void KVUtama::gambarPanelIzin(QPainter& p) {
  gambarTeksSatu(p, QRectF(42, 100, 266, 18), QStringLiteral("PERMINTAAN REMOTE"), 10.5,
                 Tebal::Tebal, kAmber);
  // The check string sits beside the requester's name: the requester's window shows the same
  // six digits when no one sits in between.
  const bool periksa = !m_.izinPeriksa.empty();
  gambarTeksSatu(p, QRectF(42, 124, periksa ? 160 : 266, 28), q(m_.izinNama), 16, Tebal::Tebal,
                 kGelap);
  if (periksa) {
    gambarKotak(p, QRectF(208, 123, 100, 30), 8, kIsiPeriksa, kGarisKartu);
    // The lock is green when there is no warning and amber when there is one.
    gambarGembok(p, QRectF(218, 138, 11, 9), m_.izinPeringatan.empty() ? kHijau : kAmber);
    gambarTeksSatu(p, QRectF(234, 123, 70, 30), q(m_.izinPeriksa), 13, Tebal::Tebal, kGelap,
                   Rata::Tengah);
  }
  if (!m_.izinPeringatan.empty()) {
    gambarKotak(p, QRectF(36, 157, 278, 48), 8, kIsiPemberitahuan, kGarisPemberitahuan);
    // The closing advice depends on whether a check string exists to compare with the requester's
    // screen.
    const QString awas = q("⚠ " + m_.izinPeringatan) +
                         (periksa ? QString::fromUtf8(". Izinkan hanya bila kode pemeriksa sama "
                                                      "dengan di layar peminta.")
                                  : QString::fromUtf8(". Izinkan hanya bila Anda mengenalnya."));
    gambarTeksBungkus(p, QRectF(44, 160, 262, 42), awas, 11, Tebal::Setengah, kTeksPemberitahuan);
  } else {
    gambarTeksBungkus(p, QRectF(42, 158, 266, 44),
                      periksa ? QString::fromUtf8("ingin melihat & mengendalikan komputer ini. "
                                                  "Kode pemeriksa harus sama di layar peminta.")
                              : QStringLiteral("ingin melihat & mengendalikan komputer ini. "
                                               "Izinkan hanya bila Anda mengenalnya."),
                      12, Tebal::Biasa, kSlate);
  }
  tombol_.push_back(
      {QRectF(42, 212, 128, 42), QStringLiteral("Izinkan"), QStringLiteral("hijau"), [this] {
         if (aksi_.jawabIzin) aksi_.jawabIzin(1);
       }});
  tombol_.push_back(
      {QRectF(180, 212, 128, 42), QStringLiteral("Tolak"), QStringLiteral("abu"), [this] {
         if (aksi_.jawabIzin) aksi_.jawabIzin(0);
       }});
  gambarTeksSatu(p, QRectF(42, 266, 266, 20),
                 QStringLiteral("Otomatis ditolak dalam %1 detik").arg(m_.izinSisa), 11.5,
                 Tebal::Biasa, kAbu);
}

void KVUtama::gambarPanelRemote(QPainter& p) {
  gambarTeksSatu(p, QRectF(42, 100, 266, 18), QStringLiteral("SEDANG DIREMOTE"), 10.5, Tebal::Tebal,
                 kHijau);
  gambarTeksSatu(p, QRectF(42, 124, 266, 28), q(m_.remoteNama), 16, Tebal::Tebal, kGelap);
  gambarTeksBungkus(p, QRectF(42, 158, 266, 44),
                    QStringLiteral("sedang melihat & mengendalikan komputer ini. Tekan Putuskan "
                                   "untuk menghentikan kapan saja."),
                    12, Tebal::Biasa, kSlate);
  tombol_.push_back(
      {QRectF(42, 212, 266, 42), QStringLiteral("Putuskan"), QStringLiteral("merah"), [this] {
         if (aksi_.putuskan) aksi_.putuskan();
       }});
  // The platform's notice (the desktop's own dialog to answer, a view-only session) below.
  if (!m_.izinPesan.empty()) {
    gambarKotak(p, QRectF(36, 262, 278, 58), 10, kIsiPemberitahuan, kGarisPemberitahuan);
    gambarTeksBungkus(p, QRectF(46, 268, 258, 46), q(m_.izinPesan), 11.5, Tebal::Biasa,
                      kTeksPemberitahuan);
  }
}

void KVUtama::gambarPanelKode(QPainter& p) {
  // The panel is short of space when a permission is missing or a platform notice exists. The ID
  // then shrinks from 38 to 30 points and the copy link rises from 200 to 188, to leave room for
  // the notice box at y 216.
  bool kurang = !(m_.izinLayar && m_.izinAkses) || !m_.izinPesan.empty();
  gambarTeksSatu(p, QRectF(42, 100, 266, 18), QStringLiteral("IZINKAN REMOTE"), 10.5, Tebal::Tebal,
                 kAbu);
  gambarTeksSatu(p, QRectF(42, 124, 266, 18), QStringLiteral("ID komputer ini"), 12, Tebal::Biasa,
                 kSlate);
  gambarTeksSatu(p, QRectF(42, 142, 266, kurang ? 44 : 54), teksKode(m_.kode), kurang ? 30 : 38,
                 Tebal::Tebal, m_.kode.empty() ? kGarisKartu : kNavy);
  if (!m_.kode.empty()) {
    auto now = std::chrono::steady_clock::now();
    // The link reads "ID tersalin ✓" only within lamaTersalin of the last copy; the timer in
    // salinID repaints once that time is over.
    bool baru = disalin_ && now - *disalin_ < aksi_.lamaTersalin;
    tombol_.push_back({QRectF(42, kurang ? 188 : 200, 110, 22),
                       baru ? QString::fromUtf8("ID tersalin ✓") : QStringLiteral("Salin ID"),
                       QStringLiteral("tautan"), [this] { salinID(); }});
  }
  // Otherwise the notice and the "Beri izin…" button are left out, so no permission request can be
  // clicked.
  if (kurang) {
    gambarPemberitahuan(p);
  } else {
    gambarTeksBungkus(p, QRectF(42, 236, 266, 70),
                      QStringLiteral("Berikan ID ini kepada orang yang akan meremote komputer "
                                     "Anda. Anda selalu ditanya Izinkan / Tolak lebih dulu."),
                      12, Tebal::Biasa, kSlate);
  }
}

void KVUtama::gambarPemberitahuan(QPainter& p) {
  gambarKotak(p, QRectF(36, 216, 278, 98), 10, kIsiPemberitahuan, kGarisPemberitahuan);
  // The platform's own notice (a dialog of the desktop to answer) replaces the request for
  // permissions; there is nothing to grant from here then.
  if (!m_.izinPesan.empty()) {
    gambarTeksBungkus(p, QRectF(46, 224, 258, 82), q(m_.izinPesan), 11.5, Tebal::Biasa,
                      kTeksPemberitahuan);
    return;
  }
  gambarTeksBungkus(p, QRectF(46, 224, 258, 48), teksIzinKurang(m_.izinLayar, m_.izinAkses), 11.5,
                    Tebal::Biasa, kTeksPemberitahuan);
  tombol_.push_back(
      {QRectF(46, 276, 258, 30), QString::fromUtf8("Beri izin…"), QStringLiteral("biru"), [this] {
         if (aksi_.mintaIzin) aksi_.mintaIzin();
       }});
}

void KVUtama::gambarKartuKanan(QPainter& p) {
  gambarKotak(p, QRectF(350, 84, 310, 244), 16, Qt::white, kGarisKartu);
  gambarTeksSatu(p, QRectF(374, 100, 262, 18), QStringLiteral("REMOTE KOMPUTER LAIN"), 10.5,
                 Tebal::Tebal, kAbu);
  gambarTeksSatu(p, QRectF(374, 124, 262, 18), QStringLiteral("ID partner"), 12, Tebal::Biasa,
                 kSlate);
  gambarKotak(p, kKotakKode, 12, Qt::white, sedangDisunting() ? kBiru : kGarisKartu);
  // Keeps the field inside kKotakKode (374–636 × 156–208) with a 10-point inset on the left.
  if (isian_->geometry() != QRect(384, 165, 242, 34)) isian_->setGeometry(384, 165, 242, 34);
  // Only the label changes while sibuk; the action still runs on click.
  tombol_.push_back({QRectF(374, 220, 262, 44),
                     m_.sibuk ? QString::fromUtf8("Menghubungkan…") : QStringLiteral("Hubungkan"),
                     QStringLiteral("biru"), [this] {
                       if (aksi_.hubungkan) aksi_.hubungkan(isian_->text().toStdString());
                     }});
  if (!m_.pesanKanan.empty()) {
    gambarTeksBungkus(p, QRectF(374, 272, 262, 50), q(m_.pesanKanan), 11.5, Tebal::Biasa,
                      m_.pesanKananOK ? kSlate : kMerah);
  } else {
    gambarTeksBungkus(p, QRectF(374, 274, 262, 44),
                      QStringLiteral("Ketik ID 6 angka dari komputer yang ingin Anda remote."),
                      11.5, Tebal::Biasa, kAbu);
  }
}

void KVUtama::gambarKaki(QPainter& p) {
  // "siap" gives a green dot, "gagal" a red one, and any other status amber.
  QColor titik = m_.status == "siap" ? kHijau : m_.status == "gagal" ? kMerah : kAmber;
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(titik);
  p.drawEllipse(QRectF(24, 354, 10, 10));
  p.restore();
  gambarTeksSatu(p, QRectF(42, 344, 440, 30), q(m_.pesan), 11.5, Tebal::Biasa, kSlate);
  gambarTeksSatu(p, QRectF(480, 344, 176, 30), q(m_.versi), 10.5, Tebal::Biasa, kAbu, Rata::Kanan);
}

void KVUtama::salinID() {
  if (aksi_.salinID) aksi_.salinID();
  disalin_ = std::chrono::steady_clock::now();
  update();
  // The extra 100 ms makes the repaint land after the label window has ended, so the link returns
  // to "Salin ID". Using this as context drops the timer if the widget is destroyed.
  QTimer::singleShot(aksi_.lamaTersalin + std::chrono::milliseconds(100), this,
                     [this] { update(); });
}

void KVUtama::aturSorot(int baru) {
  // Returns early when nothing changed, so moving within one button neither resets the cursor nor
  // repaints.
  if (baru == sorot_) return;
  sorot_ = baru;
  setCursor(baru >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void KVUtama::mouseMoveEvent(QMouseEvent* e) { aturSorot(kena(e->position())); }

void KVUtama::leaveEvent(QEvent*) {
  // Leaving the widget clears the hover, so no button stays highlighted.
  if (sorot_ != -1) aturSorot(-1);
}

void KVUtama::mousePressEvent(QMouseEvent* e) {
  // The box is larger than the field, so a press on its padding would otherwise miss the field. A
  // press elsewhere leaves focus unchanged.
  if (kKotakKode.contains(e->position())) isian_->setFocus(Qt::MouseFocusReason);
}

void KVUtama::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // A button acts on the left release over it, judged by the release point alone; where the press
  // happened does not matter.
  int i = kena(e->position());
  if (i < 0) return;
  // The action may redraw and rebuild the list; run a copy.
  auto aksi = tombol_[static_cast<std::size_t>(i)].aksi;
  if (aksi) aksi();
}

bool KVUtama::eventFilter(QObject* o, QEvent* e) {
  if (o == isian_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) update();
  // Returning the base result leaves the field's own focus handling intact.
  return QWidget::eventFilter(o, e);
}

}  // namespace kavra

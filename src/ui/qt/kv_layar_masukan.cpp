// The input capture of KVLayar: pointer, wheel and keys over the view become the calls of
// AksiLayar while the view is live.
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include "ui/qt/kv_layar.h"
#include "ui/qt/peta_kunci_qt.h"

namespace kavra {
namespace {

constexpr int kKodeShift = 16, kKodeCtrl = 17, kKodeAlt = 18, kKodeCaps = 20, kKodeSuper = 91;

}  // namespace

void KVLayar::kirimMouse(QPointF titik, JenisMouse jenis, TombolMouse tombol) {
  if (!aktif()) return;
  // A held button or a release reaches the remote at the nearest edge pixel; a plain move
  // outside the picture sends nothing.
  const bool jepit = tekan_ != 0 || jenis == JenisMouse::Lepas;
  if (auto p = keLayar(kotakGbr(), lebar(), tinggi(), titik, jepit)) {
    aksi_.mouse(idSesi_, {jenis, p->x(), p->y(), tombol});
  }
}

void KVLayar::mouseMoveEvent(QMouseEvent* e) {
  const QPointF titik = e->position();
  aturSorot(kenaTombolDi(titik));
  aturKursor(titik);
  kirimMouse(titik, JenisMouse::Gerak, TombolMouse::Kiri);
}

void KVLayar::mousePressEvent(QMouseEvent* e) {
  const QPointF titik = e->position();
  setFocus(Qt::MouseFocusReason);
  lepasAltTab_ = false;
  perbaruiTangkap();
  switch (e->button()) {
    case Qt::LeftButton:
      // In the toolbar a left press belongs to the buttons, which act on release.
      if (titik.y() >= kTinggiBilah) {
        tekan_ |= 1;
        kirimMouse(titik, JenisMouse::Tekan, TombolMouse::Kiri);
      }
      break;
    case Qt::RightButton:
      tekan_ |= 4;
      kirimMouse(titik, JenisMouse::Tekan, TombolMouse::Kanan);
      break;
    case Qt::MiddleButton:
      tekan_ |= 2;
      kirimMouse(titik, JenisMouse::Tekan, TombolMouse::Tengah);
      break;
    default:
      break;
  }
}

void KVLayar::mouseReleaseEvent(QMouseEvent* e) {
  const QPointF titik = e->position();
  switch (e->button()) {
    case Qt::LeftButton:
      if ((tekan_ & 1) || titik.y() >= kTinggiBilah) {
        tekan_ &= ~1;
        kirimMouse(titik, JenisMouse::Lepas, TombolMouse::Kiri);
      } else if (int i = kenaTombolDi(titik); i >= 0 && tombol_[i].aksi) {
        auto aksi = tombol_[i].aksi;  // the action may rebuild the button list
        aksi();
      }
      break;
    case Qt::RightButton:
      tekan_ &= ~4;
      kirimMouse(titik, JenisMouse::Lepas, TombolMouse::Kanan);
      break;
    case Qt::MiddleButton:
      tekan_ &= ~2;
      kirimMouse(titik, JenisMouse::Lepas, TombolMouse::Tengah);
      break;
    default:
      break;
  }
}

void KVLayar::leaveEvent(QEvent* e) {
  aturSorot(-1);
  QWidget::leaveEvent(e);
}

void KVLayar::wheelEvent(QWheelEvent* e) {
  e->accept();
  if (!aktif()) return;
  if (int jumlah = roda_.tambah(unitRoda(e->pixelDelta(), e->angleDelta())); jumlah != 0) {
    aksi_.roda(idSesi_, jumlah);
  }
}

bool KVLayar::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ShortcutOverride:
      // While live every shortcut belongs to the remote, not to this application's menus.
      if (aktif()) {
        e->accept();
        return true;
      }
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // Handled here rather than in keyPressEvent, so Tab does not move the focus.
      tombolKunci(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyRelease);
      return true;
    default:
      break;
  }
  return QWidget::event(e);
}

bool KVLayar::tempelPapan() {
  if (auto daftar = aksi_.papanFile(); daftar && !daftar->empty()) {
    aksi_.tempelFile(idSesi_, *daftar);
    return true;
  }
  const QString teks = aksi_.papanTeks();
  if (teks.isEmpty()) return false;
  aksi_.tempel(idSesi_, teks.toStdString());
  return true;
}

void KVLayar::tombolKunci(QKeyEvent* e, bool lepas) {
  if (!aktif()) return;
  // A held key repeats its press; the remote repeats on its own side, so only one release.
  if (lepas && e->isAutoRepeat()) return;
  const int kunci = e->key();
  const auto mod = e->modifiers();
  // Alt+Tab stays with the local desktop: give the keyboard back so the next Tab reaches the
  // window manager.
  const bool tab = kunci == Qt::Key_Tab || kunci == Qt::Key_Backtab;
  if (tab && !lepas && (mod & Qt::AltModifier)) {
    lepasAltTab_ = true;
    telanTab_ = true;
    lepasPengubah();
    perbaruiTangkap();
    return;
  }
  if (tab && lepas && telanTab_) {  // Alt may be let go first
    telanTab_ = false;
    return;
  }
  // Control+V pastes the local clipboard (files first, then text) instead of the key.
  if (kunci == Qt::Key_V) {
    if (!lepas && (mod & Qt::ControlModifier) && tempelPapan()) {
      telanV_ = true;
      return;
    }
    if (lepas && telanV_) {
      telanV_ = false;
      return;
    }
  }
  // Caps Lock: the remote toggles its lock on a press and release pair.
  if (kunci == Qt::Key_CapsLock) {
    if (!lepas) {
      aksi_.tombol(idSesi_, {kKodeCaps, false});
      aksi_.tombol(idSesi_, {kKodeCaps, true});
    }
    return;
  }
  const int kode = kodeWireQt(kunci, mod & Qt::KeypadModifier);
  if (kode <= 0) return;
  if (kode == kKodeSuper) superDitekan_ = !lepas;
  aksi_.tombol(idSesi_, {kode, lepas});
}

void KVLayar::lepasPengubah() {
  aksi_.tombol(idSesi_, {kKodeShift, true});
  aksi_.tombol(idSesi_, {kKodeCtrl, true});
  aksi_.tombol(idSesi_, {kKodeAlt, true});
  if (superDitekan_) {
    superDitekan_ = false;
    aksi_.tombol(idSesi_, {kKodeSuper, true});
  }
}

void KVLayar::focusInEvent(QFocusEvent* e) {
  perbaruiTangkap();
  QWidget::focusInEvent(e);
}

void KVLayar::focusOutEvent(QFocusEvent* e) {
  if (aktif()) lepasPengubah();
  telanV_ = false;
  // Give the grab up even if the focus comes back (a pop-up menu takes the keyboard and its
  // closing ungrabs it); the next focus-in grabs again.
  if (tangkap_) {
    tangkap_ = false;
    if (QGuiApplication::platformName() != u"offscreen") releaseKeyboard();
  }
  QWidget::focusOutEvent(e);
}

void KVLayar::perbaruiTangkap() {
  // The keyboard is grabbed while live and focused, so the desktop's own shortcuts reach the
  // remote.
  const bool mau = aktif() && hasFocus() && isActiveWindow() && !lepasAltTab_;
  if (mau == tangkap_) return;
  tangkap_ = mau;
  if (QGuiApplication::platformName() == u"offscreen") return;  // nothing to grab there
  if (mau) {
    grabKeyboard();
  } else {
    releaseKeyboard();
  }
}

namespace {

// The local file paths of a drag; empty when it carries none.
std::vector<std::filesystem::path> jalurSeret(const QMimeData* d) {
  std::vector<std::filesystem::path> daftar;
  if (!d || !d->hasUrls()) return daftar;
  for (const QUrl& u : d->urls()) {
    if (!u.isLocalFile() || u.toLocalFile().isEmpty()) continue;
    daftar.emplace_back(u.toLocalFile().toStdString());
  }
  return daftar;
}

}  // namespace

void KVLayar::dragEnterEvent(QDragEnterEvent* e) {
  if (aktif() && !jalurSeret(e->mimeData()).empty()) e->acceptProposedAction();
}

void KVLayar::dragMoveEvent(QDragMoveEvent* e) {
  if (aktif() && !jalurSeret(e->mimeData()).empty()) e->acceptProposedAction();
}

void KVLayar::dropEvent(QDropEvent* e) {
  const auto daftar = jalurSeret(e->mimeData());
  if (!aktif() || daftar.empty()) return;
  e->acceptProposedAction();
  aksi_.tempelFile(idSesi_, daftar);
}

}  // namespace kavra

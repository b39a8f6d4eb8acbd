// Test window for the headless compositor: one full-screen window per screen (or only on screen N
// with --layar N), each painted in the four solid quadrant colours of warnaJendelaWayland, and one
// line on standard output per event, flushed at once. Positions are desktop coordinates (the
// screen's position plus the position in the window); buttons are numbered 1 left, 2 middle,
// 3 right, 8 back, 9 forward.
//   layar I X Y W H         a window was placed on screen I at X,Y with size W×H
//   siap                    every window has painted once
//   fokus I / masuk X Y     the window on screen I got keyboard focus / the pointer entered
//   gerak X Y               the pointer moved
//   tekan X Y B / lepas X Y B
//   roda DY DX              wheel turn in eighths of a degree (120 a notch)
//   kunci TEKS KEY MODS KEYSYM / lepaskunci ...: TEKS percent-encoded or "-", KEY the toolkit's
//                           key code and KEYSYM the keysym in hex, MODS letters of S(hift)
//                           C(ontrol) A(lt) M(eta) or "-"
#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bantu/wayland_uji.h"

namespace {

void tulis(const std::string& baris) {
  std::fputs(baris.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int tombolX(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return 1;
    case Qt::MiddleButton:
      return 2;
    case Qt::RightButton:
      return 3;
    case Qt::BackButton:
      return 8;
    case Qt::ForwardButton:
      return 9;
    default:
      return 0;
  }
}

std::string mod(Qt::KeyboardModifiers m) {
  std::string s;
  if (m & Qt::ShiftModifier) s += 'S';
  if (m & Qt::ControlModifier) s += 'C';
  if (m & Qt::AltModifier) s += 'A';
  if (m & Qt::MetaModifier) s += 'M';
  return s.empty() ? "-" : s;
}

class JendelaUji : public QWidget {
 public:
  JendelaUji(int layar, QPoint asal, std::function<void()> dilukis)
      : layar_(layar), asal_(asal), dilukis_(std::move(dilukis)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width(), h = height(), tw = w / 2, th = h / 2;
    const QRect kotak[4] = {
        {0, 0, tw, th}, {tw, 0, w - tw, th}, {0, th, tw, h - th}, {tw, th, w - tw, h - th}};
    for (int i = 0; i < 4; ++i) {
      p.fillRect(kotak[i], QColor::fromRgb(kavra::warnaJendelaWayland(layar_, i)));
    }
    if (dilukis_) {
      auto f = std::move(dilukis_);
      dilukis_ = nullptr;
      f();
    }
  }
  void focusInEvent(QFocusEvent*) override { tulis("fokus " + std::to_string(layar_)); }
  void enterEvent(QEnterEvent* e) override { tulis("masuk " + posisi(e->position())); }
  void mouseMoveEvent(QMouseEvent* e) override { tulis("gerak " + posisi(e->position())); }
  void mousePressEvent(QMouseEvent* e) override {
    tulis("tekan " + posisi(e->position()) + " " + std::to_string(tombolX(e->button())));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    tulis("lepas " + posisi(e->position()) + " " + std::to_string(tombolX(e->button())));
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
  void wheelEvent(QWheelEvent* e) override {
    tulis("roda " + std::to_string(e->angleDelta().y()) + " " +
          std::to_string(e->angleDelta().x()));
  }
  void keyPressEvent(QKeyEvent* e) override { tulis("kunci " + kunci(e)); }
  void keyReleaseEvent(QKeyEvent* e) override { tulis("lepaskunci " + kunci(e)); }
  bool focusNextPrevChild(bool) override { return false; }  // Tab reaches keyPressEvent

 private:
  std::string posisi(QPointF p) const {
    return std::to_string(asal_.x() + static_cast<int>(std::floor(p.x()))) + " " +
           std::to_string(asal_.y() + static_cast<int>(std::floor(p.y())));
  }
  static std::string kunci(QKeyEvent* e) {
    const QByteArray t = e->text().toUtf8().toPercentEncoding();
    char buf[64];
    std::snprintf(buf, sizeof buf, " %x %s %x", static_cast<unsigned>(e->key()),
                  mod(e->modifiers()).c_str(), e->nativeVirtualKey());
    return (t.isEmpty() ? std::string("-") : t.toStdString()) + buf;
  }

  int layar_;
  QPoint asal_;
  std::function<void()> dilukis_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int hanya = -1;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--layar") == 0) hanya = std::atoi(argv[i + 1]);
  }
  const QList<QScreen*> layar = QGuiApplication::screens();
  std::vector<std::unique_ptr<JendelaUji>> jendela;
  int belum = 0;
  for (int i = 0; i < layar.size(); ++i) {
    if (hanya >= 0 && i != hanya) continue;
    ++belum;
  }
  if (belum == 0) {
    std::fprintf(stderr, "no such screen\n");
    return 2;
  }
  for (int i = 0; i < layar.size(); ++i) {
    if (hanya >= 0 && i != hanya) continue;
    const QRect g = layar[i]->geometry();
    auto w = std::make_unique<JendelaUji>(i, g.topLeft(), [&belum] {
      if (--belum == 0) tulis("siap");
    });
    w->setGeometry(g);
    w->createWinId();
    w->windowHandle()->setScreen(layar[i]);
    tulis("layar " + std::to_string(i) + " " + std::to_string(g.x()) + " " + std::to_string(g.y()) +
          " " + std::to_string(g.width()) + " " + std::to_string(g.height()));
    w->showFullScreen();
    jendela.push_back(std::move(w));
  }
  return app.exec();
}

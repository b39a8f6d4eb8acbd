// The workload program of the Wayland/X11 benchmark: one full-screen Qt window that plays
// phases on command lines from stdin, the same picture on either platform plugin.
//
//   ketik   text typed at about 13 characters a second into a text area
//   gulir   a long text scrolled one line at a time, 44 lines a second
//   seret   a panel dragged across the window and back, one step every 16 ms
//   video   a 640 x 360 animated area at 28 frames a second
//   diam    nothing for 5 s
//   gambar PATH   writes the window's picture to PATH as raw B G R A rows
//   keluar  quits
//
// Output lines: "siap W H" once the window is shown at its full size, "ubah NS RRGGBB" for each
// visible change (NS: CLOCK_MONOTONIC nanoseconds when the change was made; the marker square at
// the top left then shows that colour), "selesai PHASE" when a phase ends, "gambar W H" when a
// picture was written ("gambar gagal" otherwise).
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int kPenanda = 32;  // the marker square's side, at (0, 0)

// The marker's colour for change `n`: a 5 x 5 x 5 grid 48 apart per channel, so a lossy picture
// of it is still told apart from its neighbours.
std::uint32_t warnaPenanda(std::uint64_t n) {
  const int i = static_cast<int>(n % 125);
  const int r = 24 + 48 * (i % 5), g = 24 + 48 * ((i / 5) % 5), b = 24 + 48 * (i / 25);
  return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

std::int64_t sekarangNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A document-like picture: title bar and text-like strokes in a few colours.
QImage gambarDokumen(int w, int h) {
  QImage g(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* baris = reinterpret_cast<std::uint32_t*>(g.scanLine(y));
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = 0xfffbfbfb;
      if (y < 28) v = 0xff2d2d30;
      const int b = (y - 40) / 18, dlm = (y - 40) % 18;
      if (y >= 40 && dlm > 3 && dlm < 14 && x > 16 && x < w - 40 - (b * 37) % 200) {
        const int k = (x / 7 + b * 13) % 11;
        if ((x % 7) < 5 && ((dlm + k) % 5) < 3 && k != 0) v = k == 3 ? 0xff1060c0 : 0xff202020;
      }
      baris[x] = v;
    }
  }
  return g;
}

// The animated area: moving shaded shapes over a panning gradient with a little noise.
class Video : public QWidget {
 public:
  explicit Video(QWidget* induk) : QWidget(induk), gambar_(640, 360, QImage::Format_RGB32) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    lukis(0);
  }
  void lukis(int t) {
    const double cx = 320 + 200 * std::sin(t / 20.0), cy = 180 + 110 * std::cos(t / 15.0);
    std::uint32_t a = 12345u + static_cast<std::uint32_t>(t) * 7919u;
    for (int y = 0; y < 360; ++y) {
      auto* baris = reinterpret_cast<std::uint32_t*>(gambar_.scanLine(y));
      for (int x = 0; x < 640; ++x) {
        a = a * 1103515245u + 12345u;
        const int n = static_cast<int>((a >> 16) % 7);
        const double d = std::hypot(x - cx, y - cy);
        int r = (x + 3 * t) % 256 + n, g = (y * 2 + t) % 256 + n,
            b = 128 + static_cast<int>(60 * std::sin((x + y + t * 4) / 30.0));
        if (d < 70) {
          r = 255 - static_cast<int>(d * 2);
          g = 200 - static_cast<int>(d);
          b = 40;
        }
        baris[x] = 0xff000000u |
                   static_cast<std::uint32_t>(std::clamp(r, 0, 255) << 16 |
                                              std::clamp(g, 0, 255) << 8 | std::clamp(b, 0, 255));
      }
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, gambar_);
  }

 private:
  QImage gambar_;
};

class Penanda : public QWidget {
 public:
  explicit Penanda(QWidget* induk) : QWidget(induk) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, kPenanda, kPenanda);
  }
  // Paints the next colour and reports the change.
  void ubah() {
    warna_ = warnaPenanda(++nomor_);
    std::printf("ubah %lld %06x\n", static_cast<long long>(sekarangNs()), warna_);
    std::fflush(stdout);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(warna_));
  }

 private:
  std::uint64_t nomor_ = 0;
  std::uint32_t warna_ = warnaPenanda(0);
};

const char* kTeks =
    "the quick brown fox jumps over the lazy dog while seven sleepy otters count pebbles by the "
    "river and a tall heron waits for the evening tide to turn again, very slowly.";

class Layar : public QWidget {
 public:
  Layar() {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x3a6ea5));
    setPalette(pal);
    setCursor(Qt::BlankCursor);

    ketik_ = new QPlainTextEdit(this);
    ketik_->setGeometry(60, 80, 820, 360);
    ketik_->setFrameShape(QFrame::NoFrame);
    ketik_->setFont(QFont("Monospace", 12));

    gulir_ = new QPlainTextEdit(this);
    gulir_->setGeometry(60, 480, 820, 560);
    gulir_->setFrameShape(QFrame::NoFrame);
    gulir_->setFont(QFont("Monospace", 11));
    gulir_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QString isi;
    for (int i = 1; i <= 1200; ++i) {
      isi += QString::asprintf("%05d lorem ipsum dolor sit amet, consectetur adipiscing elit %x\n",
                               i, i * 7919);
    }
    gulir_->setPlainText(isi);

    QImage foto(420, 300, QImage::Format_RGB32);
    std::uint32_t a = 12345;
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 420; ++x) {
        a = a * 1103515245u + 12345u;
        const int n = static_cast<int>((a >> 16) % 9);
        const int r = std::clamp(static_cast<int>(120 + 100 * std::sin(x / 37.0)) + n, 0, 255);
        const int g = std::clamp(static_cast<int>(110 + 90 * std::cos(y / 23.0)) + n, 0, 255);
        const int b = std::clamp((x + y) / 3 + n, 0, 255);
        foto.setPixel(x, y, qRgb(r, g, b));
      }
    }
    auto* labelFoto = new QLabel(this);
    labelFoto->setPixmap(QPixmap::fromImage(foto));
    labelFoto->setGeometry(1440, 80, 420, 300);

    video_ = new Video(this);
    video_->setGeometry(1220, 640, 640, 360);

    panel_ = new QLabel(this);
    panel_->setPixmap(QPixmap::fromImage(gambarDokumen(640, 400)));
    panel_->setGeometry(900, 120, 640, 400);

    penanda_ = new Penanda(this);
    penanda_->raise();
    detak_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&detak_, &QTimer::timeout, [this] { langkah_(); });
  }

  // Runs step i of `n` at i × `jeda` ms on the clock (late steps catch up, one marker change
  // for them together) and reports the end at n × `jeda` ms.
  void jalankan(const QString& fase, int jeda, int n, std::function<void(int)> f) {
    fase_ = fase;
    i_ = 0;
    jam_.start();
    langkah_ = [this, jeda, n, f] {
      const qint64 t = jam_.elapsed();
      const int sampai = std::min<int>(n, static_cast<int>(t / jeda) + 1);
      bool ada = false;
      for (; i_ < sampai; ++i_) {
        if (f) f(i_);
        ada = f != nullptr;
      }
      if (ada) penanda_->ubah();
      if (t >= static_cast<qint64>(n) * jeda) {
        detak_.stop();
        std::printf("selesai %s\n", fase_.toUtf8().constData());
        std::fflush(stdout);
      }
    };
    langkah_();
    detak_.start(std::clamp(jeda / 4, 1, 20));
  }

  void perintah(const QString& baris) {
    const QString p = baris.section(' ', 0, 0);
    if (p == "ketik") {
      ketik_->clear();
      ketik_->setFocus();
      const QString teks = QString::fromUtf8(kTeks);
      jalankan(p, 76, static_cast<int>(teks.size()),
               [this, teks](int i) { ketik_->insertPlainText(teks.mid(i, 1)); });
    } else if (p == "gulir") {
      gulir_->verticalScrollBar()->setValue(0);
      jalankan(p, 22, 400, [this](int i) { gulir_->verticalScrollBar()->setValue(i + 1); });
    } else if (p == "seret") {
      jalankan(p, 16, 312, [this](int i) {
        const int langkah = i < 156 ? i : 312 - i;
        panel_->move(900 - langkah * 5, 120 + langkah * 2);
      });
    } else if (p == "video") {
      jalankan(p, 36, 266, [this](int i) { video_->lukis(i + 1); });
    } else if (p == "diam") {
      jalankan(p, 5000, 1, nullptr);
    } else if (p == "gambar") {
      const QImage g = grab().toImage().convertToFormat(QImage::Format_RGB32);
      QFile f(baris.section(' ', 1));
      bool ok = f.open(QIODevice::WriteOnly);
      for (int y = 0; ok && y < g.height(); ++y) {
        ok = f.write(reinterpret_cast<const char*>(g.constScanLine(y)), g.width() * 4) ==
             g.width() * 4;
      }
      if (ok) {
        std::printf("gambar %d %d\n", g.width(), g.height());
      } else {
        std::printf("gambar gagal\n");
      }
      std::fflush(stdout);
    } else if (p == "keluar") {
      QApplication::quit();
    }
  }

 private:
  QPlainTextEdit* ketik_;
  QPlainTextEdit* gulir_;
  QLabel* panel_;
  Video* video_;
  Penanda* penanda_;
  QTimer detak_;
  QElapsedTimer jam_;
  QString fase_;
  int i_ = 0;
  std::function<void()> langkah_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setCursorFlashTime(0);  // a blinking caret would change a still screen
  Layar layar;
  if (QGuiApplication::platformName() == "xcb") {
    // Without a window manager nothing would honour the full-screen request.
    layar.setWindowFlag(Qt::FramelessWindowHint);
    layar.setGeometry(layar.screen()->geometry());
    layar.show();
  } else {
    layar.showFullScreen();
  }

  // "siap" once the window has its screen's size and has been painted.
  QTimer siap;
  QObject::connect(&siap, &QTimer::timeout, [&] {
    const QSize s = layar.screen()->size();
    if (layar.isVisible() && layar.size() == s) {
      siap.stop();
      std::printf("siap %d %d\n", s.width(), s.height());
      std::fflush(stdout);
    }
  });
  siap.start(100);

  QSocketNotifier masuk(STDIN_FILENO, QSocketNotifier::Read);
  std::string sisa;
  QObject::connect(&masuk, &QSocketNotifier::activated, [&] {
    char buf[512];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      QApplication::quit();
      return;
    }
    sisa.append(buf, static_cast<std::size_t>(n));
    for (auto nl = sisa.find('\n'); nl != std::string::npos; nl = sisa.find('\n')) {
      layar.perintah(QString::fromStdString(sisa.substr(0, nl)).trimmed());
      sisa.erase(0, nl + 1);
    }
  });
  return QApplication::exec();
}

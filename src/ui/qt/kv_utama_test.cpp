// The main view offscreen: the colours at the rectangles of each left-card panel and right-card
// state, the buttons each state offers and what a click on them calls, hover, the code field's
// focus and edits, and the window side's model push from other threads.
#include "ui/qt/kv_utama.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <thread>

#include "bantu/layar_qt_uji.h"
#include "ui/qt/jembatan_qt.h"

namespace kavra {
namespace {

// Every call of the view's actions as one line of text.
struct RekamAksi {
  // One entry per action call, such as "jawabIzin 1" or "hubungkan 12 34 56".
  std::vector<std::string> panggilan;
  // Every function captures `this`, so the recorder must outlive any view built with these
  // actions. lamaTersalin can be shortened so a copy test need not wait two seconds.
  AksiUtama aksi(std::chrono::milliseconds lamaTersalin = std::chrono::milliseconds(2000)) {
    AksiUtama a;
    a.jawabIzin = [this](int i) { panggilan.push_back("jawabIzin " + std::to_string(i)); };
    a.putuskan = [this] { panggilan.push_back("putuskan"); };
    a.salinID = [this] { panggilan.push_back("salinID"); };
    a.hubungkan = [this](const std::string& t) { panggilan.push_back("hubungkan " + t); };
    a.pesanKananHapus = [this] { panggilan.push_back("pesanKananHapus"); };
    a.mintaIzin = [this] { panggilan.push_back("mintaIzin"); };
    a.lamaTersalin = lamaTersalin;
    return a;
  }
  // Returns the calls so far and empties the list, so each check sees only what happened since the
  // previous ambil.
  std::vector<std::string> ambil() { return std::exchange(panggilan, {}); }
};

// The baseline every case starts from: ready, a six-digit code, both permissions granted. The
// request and controller fields are left at their defaults.
ModelUtama modelSiap() {
  ModelUtama m;
  m.status = "siap";
  m.pesan = "Tersambung ke server Kavra";
  m.kode = "123456";
  m.izinLayar = 1;
  m.izinAkses = 1;
  m.versi = "v1.1";
  return m;
}

// render also runs the view's paintEvent. The tests call this before reading tombol() or clicking,
// because the button list and the field's place come from the last redraw.
QImage gambar(KVUtama& v) {
  QImage img(v.size(), QImage::Format_RGB32);
  v.render(&img);
  return img;
}

// Returns the pixel's "#rrggbb" name. hex passes a literal through the same QColor naming, so
// "#0B1F3A" and the rendered name compare equal.
std::string warna(const QImage& img, int x, int y) {
  return img.pixelColor(x, y).name().toStdString();
}
std::string hex(const char* c) { return QColor(c).name().toStdString(); }

// Pixels of `img` within `r` close to colour `c` (each channel within 24).
int hitungWarna(const QImage& img, const QRect& r, const QColor& c) {
  // QRect's right() and bottom() are inclusive, so every pixel of r is counted. A tolerance below
  // 24 per channel also counts antialiased text pixels near the colour.
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < 24 && std::abs(p.green() - c.green()) < 24 &&
          std::abs(p.blue() - c.blue()) < 24) {
        ++n;
      }
    }
  }
  return n;
}

std::vector<std::string> label(const KVUtama& v) {
  std::vector<std::string> r;
  for (const KVTombol& t : v.tombol()) r.push_back(t.teks.toStdString());
  return r;
}

void kirimMouse(QWidget* w, QEvent::Type jenis, QPointF titik) {
  // Press and release report the left button, and only a press also holds it. A move carries no
  // button at all.
  QMouseEvent e(jenis, titik, w->mapToGlobal(titik),
                jenis == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                jenis == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A full click: press then release at the same point.
void klik(QWidget* w, QPointF titik) {
  kirimMouse(w, QEvent::MouseButtonPress, titik);
  kirimMouse(w, QEvent::MouseButtonRelease, titik);
}

class KVUtamaUji : public ::testing::Test {
 protected:
  // A QApplication must exist before any widget is built.
  void SetUp() override { uji::pastikanAplikasi(); }
  RekamAksi rekam;
};

// For each case, checks the buttons offered, the fixed header and background pixels, colours at
// chosen points, and that the text rectangle holds more than 20 pixels of the expected text
// colour.
TEST_F(KVUtamaUji, PanelDanKartuKananMenurutModel) {
  const QColor hijau("#16A34A"), merah("#DC2626"), amber("#D97706"), biru("#2563EB"),
      abuTombol("#F1F5F9"), navy("#0B1F3A"), garis("#E2E8F0"), isiPemberitahuan("#FFFBEB"),
      slate("#64748B"), putih(Qt::white);
  struct Kasus {
    const char* nama;
    std::function<void(ModelUtama&)> ubah;
    std::vector<std::string> tombol;
    std::vector<std::pair<QPoint, QColor>> titik;
    QRect kotakTeks;  // a text rectangle and the colour its text must use
    QColor warnaTeks;
  };
  const Kasus kasus[] = {
      {"code, both permissions",
       [](ModelUtama&) {},
       {"Salin ID", "Hubungkan"},
       {{{29, 359}, hijau}, {{378, 242}, biru}, {{200, 300}, putih}},
       {42, 142, 266, 54},
       navy},
      {"code, accessibility missing",
       [](ModelUtama& m) { m.izinAkses = 0; },
       {"Salin ID", "Beri izin…", "Hubungkan"},
       {{{310, 260}, isiPemberitahuan}, {{50, 291}, biru}},
       {46, 224, 258, 48},
       QColor("#92400E")},
      {"code, the desktop's own dialog open: its notice and nothing to grant here",
       [](ModelUtama& m) {
         // Both permissions are granted here, so the notice box appears because of izinPesan alone
         // and offers no "Beri izin…". The point at 50,291 shows the notice fill instead of a blue
         // button.
         m.izinPesan = "Pilih layar dan aktifkan kendali jarak jauh di dialog sistem";
       },
       {"Salin ID", "Hubungkan"},
       {{{310, 260}, isiPemberitahuan}, {{50, 291}, isiPemberitahuan}},
       {46, 224, 258, 48},
       QColor("#92400E")},
      {"being controlled, view-only: the notice under Putuskan",
       [](ModelUtama& m) {
         m.remoteNama = "laptop-ani";
         m.izinAkses = 0;
         m.izinPesan = "Sesi ini hanya melihat";
       },
       {"Putuskan", "Hubungkan"},
       {{{46, 233}, merah}, {{310, 300}, isiPemberitahuan}},
       {46, 268, 258, 46},
       QColor("#92400E")},
      {"no code yet, connecting",
       [](ModelUtama& m) {
         // With no code and status "menyambung", only Hubungkan remains. The code rectangle shows
         // pixels in the line colour "#E2E8F0" instead of navy.
         m.kode.clear();
         m.status = "menyambung";
       },
       {"Hubungkan"},
       {{{29, 359}, amber}},
       {42, 142, 266, 54},
       garis},
      {"request pending over a session",
       [](ModelUtama& m) {
         // A pending request takes the left card even with remoteNama set, offering Izinkan and
         // Tolak. Status "gagal" turns the point at 29,359 red.
         m.izinNama = "laptop-ani";
         m.izinSisa = 45;
         m.remoteNama = "lain";
         m.status = "gagal";
       },
       {"Izinkan", "Tolak", "Hubungkan"},
       {{{46, 233}, hijau}, {{184, 233}, abuTombol}, {{29, 359}, merah}},
       {42, 100, 266, 18},
       amber},
      {"being controlled",
       [](ModelUtama& m) { m.remoteNama = "laptop-ani"; },
       {"Putuskan", "Hubungkan"},
       {{{46, 233}, merah}, {{300, 233}, merah}},
       {42, 100, 266, 18},
       hijau},
      {"connecting to a partner",
       [](ModelUtama& m) {
         // While busy, the connect button reads "Menghubungkan…" but keeps its blue fill.
         // pesanKananOK 1 draws the message in slate.
         m.sibuk = 1;
         m.pesanKanan = "Menghubungkan ke 654 321…";
         m.pesanKananOK = 1;
       },
       {"Salin ID", "Menghubungkan…"},
       {{{378, 242}, biru}},
       {374, 272, 262, 50},
       slate},
      {"connect error",
       [](ModelUtama& m) {
         // pesanKananOK 0 draws the same message area in red.
         m.pesanKanan = "ID partner harus 6 angka.";
         m.pesanKananOK = 0;
       },
       {"Salin ID", "Hubungkan"},
       {},
       {374, 272, 262, 50},
       merah},
  };
  for (const Kasus& k : kasus) {
    SCOPED_TRACE(k.nama);
    // A fresh view per case, so no hover or copy state carries over between cases.
    KVUtama v(rekam.aksi());
    ModelUtama m = modelSiap();
    k.ubah(m);
    v.aturModel(m);
    QImage img = gambar(v);
    EXPECT_EQ(label(v), k.tombol);
    EXPECT_EQ(warna(img, 10, 30), hex("#0B1F3A")) << "header";
    EXPECT_EQ(warna(img, 10, 80), hex("#F3F5F9")) << "background";
    for (const auto& [p, c] : k.titik) {
      EXPECT_EQ(warna(img, p.x(), p.y()), c.name().toStdString()) << p.x() << "," << p.y();
    }
    EXPECT_GT(hitungWarna(img, k.kotakTeks, k.warnaTeks), 20) << "text colour";
  }
}

TEST_F(KVUtamaUji, PersegiTombolMengikutiPanel) {
  KVUtama v(rekam.aksi());
  ModelUtama m = modelSiap();
  v.aturModel(m);
  gambar(v);
  EXPECT_EQ(v.tombol()[0].kotak, QRectF(42, 200, 110, 22));
  m.izinLayar = 0;
  v.aturModel(m);
  gambar(v);
  // A missing screen permission moves the first button up from y 200 to 188.
  EXPECT_EQ(v.tombol()[0].kotak, QRectF(42, 188, 110, 22));
  EXPECT_EQ(teksIzinKurang(0, 1).toStdString(),
            "Agar komputer ini bisa diremote, Linux perlu izin Perekaman Layar untuk Vevize "
            "Kavra.");
  EXPECT_TRUE(teksIzinKurang(1, 0).contains(" Aksesibilitas untuk"));
  EXPECT_TRUE(teksIzinKurang(0, 0).contains("Perekaman Layar & Aksesibilitas"));
  // Six digits are split 3 + 3. Any other length passes through unchanged, and an empty code gives
  // dots.
  EXPECT_EQ(teksKode("123456").toStdString(), "123 456");
  EXPECT_EQ(teksKode("12345").toStdString(), "12345");
  EXPECT_EQ(teksKode("").toStdString(), "· · ·");
}

TEST_F(KVUtamaUji, KlikMemanggilOperasinya) {
  struct Kasus {
    std::function<void(ModelUtama&)> ubah;
    QPointF titik;
    std::string harap;
  };
  const Kasus kasus[] = {
      {[](ModelUtama& m) { m.izinNama = "a"; }, {106, 233}, "jawabIzin 1"},
      {[](ModelUtama& m) { m.izinNama = "a"; }, {244, 233}, "jawabIzin 0"},
      {[](ModelUtama& m) { m.remoteNama = "a"; }, {175, 233}, "putuskan"},
      {[](ModelUtama& m) { m.izinLayar = 0; }, {175, 291}, "mintaIzin"},
      {[](ModelUtama&) {}, {505, 242}, "hubungkan 12 34 56"},
      {[](ModelUtama& m) { m.sibuk = 1; }, {505, 242}, "hubungkan 12 34 56"},
      {[](ModelUtama&) {}, {200, 300}, ""},  // the card itself does nothing
  };
  // The field holds "12 34 56". hubungkan receives that text with its spaces, and a click still
  // calls it while sibuk is set.
  for (const Kasus& k : kasus) {
    KVUtama v(rekam.aksi());
    ModelUtama m = modelSiap();
    k.ubah(m);
    v.aturModel(m);
    v.isian()->setText("12 34 56");
    gambar(v);
    // Drops whatever setup recorded, so only the click's calls are compared.
    rekam.ambil();
    klik(&v, k.titik);
    auto p = rekam.ambil();
    // Only the first recorded call is compared. No call compares as "".
    EXPECT_EQ(p.empty() ? "" : p.front(), k.harap) << k.titik.x() << "," << k.titik.y();
  }
}

TEST_F(KVUtamaUji, SalinTautanKembaliSetelahWaktunya) {
  KVUtama v(rekam.aksi(std::chrono::milliseconds(100)));
  v.aturModel(modelSiap());
  gambar(v);
  // Inside the first button's box (42, 200, 110, 22), which is the "Salin ID" link in the ready
  // state.
  klik(&v, {60, 211});
  EXPECT_EQ(rekam.ambil(), std::vector<std::string>{"salinID"});
  gambar(v);
  EXPECT_EQ(v.tombol()[0].teks.toStdString(), "ID tersalin ✓");
  // The view redraws on its own once the time is over.
  auto akhir = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Processes events in 20 ms slices and redraws each time, since the label is read from the last
  // redraw. The 5-second limit keeps a failure from hanging.
  while (v.tombol()[0].teks != "Salin ID" && std::chrono::steady_clock::now() < akhir) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    gambar(v);
  }
  EXPECT_EQ(v.tombol()[0].teks.toStdString(), "Salin ID");
}

TEST_F(KVUtamaUji, MelayangMenggelapkanTombolDanPergiMenghapusnya) {
  KVUtama v(rekam.aksi());
  ModelUtama m = modelSiap();
  m.izinNama = "a";
  v.aturModel(m);
  gambar(v);
  // 60,233 lies over Izinkan (index 0). Hovering gives the pointing-hand cursor and switches the
  // fill to the green hover colour.
  kirimMouse(&v, QEvent::MouseMove, {60, 233});
  EXPECT_EQ(v.sorot(), 0);
  EXPECT_EQ(v.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(warna(gambar(v), 46, 233), hex("#15803D"));
  kirimMouse(&v, QEvent::MouseMove, {200, 300});
  EXPECT_EQ(v.sorot(), -1);
  EXPECT_EQ(v.cursor().shape(), Qt::ArrowCursor);
  kirimMouse(&v, QEvent::MouseMove, {505, 242});
  EXPECT_EQ(v.sorot(), 2);
  // A Leave event clears the hover from Hubungkan (index 2), and its fill goes back to plain blue.
  QEvent keluar(QEvent::Leave);
  QApplication::sendEvent(&v, &keluar);
  EXPECT_EQ(v.sorot(), -1);
  EXPECT_EQ(warna(gambar(v), 378, 242), hex("#2563EB"));
}

TEST_F(KVUtamaUji, KotakKodeMemfokuskanKolomDanSuntinganMenghapusPesan) {
  KVUtama v(rekam.aksi());
  ModelUtama m = modelSiap();
  m.pesanKanan = "ID partner harus 6 angka.";
  v.aturModel(m);
  v.show();
  // Before any paint the field has its initial place. The first redraw moves it to 384,165.
  EXPECT_EQ(v.isian()->geometry(), QRect(364, 166, 242, 34));
  gambar(v);
  EXPECT_EQ(v.isian()->geometry(), QRect(384, 165, 242, 34)) << "placed by the first redraw";
  EXPECT_EQ(warna(gambar(v), 374, 182), hex("#E2E8F0"));
  // 5 points inside the box's left edge, outside the field's own frame.
  kirimMouse(&v, QEvent::MouseButtonPress, {379, 182});
  // A press on the box's edge focuses the field, and the box border turns from the line colour to
  // blue.
  EXPECT_EQ(v.window()->focusWidget(), v.isian());
  EXPECT_EQ(warna(gambar(v), 374, 182), hex("#2563EB"));

  // An edit calls pesanKananHapus only while a message is shown and no connect attempt is busy.
  v.isian()->insert("1");
  EXPECT_EQ(rekam.ambil(), std::vector<std::string>{"pesanKananHapus"});
  m.sibuk = 1;
  v.aturModel(m);
  v.isian()->insert("2");
  EXPECT_TRUE(rekam.ambil().empty()) << "a connect attempt keeps its message";
  m = modelSiap();
  v.aturModel(m);
  v.isian()->insert("3");
  EXPECT_TRUE(rekam.ambil().empty()) << "nothing to clear";

  // Return in the field connects with its text, "123" from the three inserts.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(v.isian(), &enter);
  EXPECT_EQ(rekam.ambil(), std::vector<std::string>{"hubungkan 123"});
}

TEST_F(KVUtamaUji, KirimanModelDariUtasLainBerlakuBerurutan) {
  KVUtama v(rekam.aksi());
  // With no view registered, a push is dropped and no event applies it later.
  JembatanQt j{AksiLayar{}};
  // Without a main view a push does nothing.
  j.utamaUbah(modelSiap());
  QApplication::processEvents();
  pasangUtama(&v);
  // 61 pushes from another thread. None applies until the UI thread processes events, and then the
  // last one (izinSisa 60) is the model shown.
  std::thread t([&] {
    for (int i = 0; i <= 60; ++i) {
      ModelUtama m = modelSiap();
      m.izinNama = "a";
      m.izinSisa = i;
      j.utamaUbah(m);
    }
  });
  t.join();
  EXPECT_EQ(v.model().izinNama, "") << "nothing applies before the UI thread runs";
  QApplication::processEvents();
  EXPECT_EQ(v.model().izinSisa, 60) << "the last push wins";
  EXPECT_EQ(v.model().izinNama, "a");
  std::thread([&] {
    ModelUtama m = modelSiap();
    m.izinSisa = 7;
    j.utamaUbah(m);
  }).join();
  QApplication::processEvents();
  EXPECT_EQ(v.model().izinSisa, 7);
  // Unregisters before the stack view is destroyed, so later pushes cannot reach a dead view.
  pasangUtama(nullptr);
}

}  // namespace
}  // namespace kavra

#include "ui/qt/kv_layar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

#include "bantu/gambar_layar_uji.h"
#include "bantu/gambar_uji.h"
#include "bantu/layar_qt_uji.h"

namespace kavra {
namespace {

const QColor kBilah(0x0B, 0x1F, 0x3A);
const QColor kLatar(0x0E, 0x12, 0x1A);

class KVLayarUji : public ::testing::Test {
 protected:
  void SetUp() override {
    uji::pastikanAplikasi();
    v = std::make_unique<KVLayar>(3, rek.aksi());
    v->resize(1000, 544);
    v->show();
  }
  void TearDown() override { v.reset(); }

  InfoLayar info(int status, int nMon = 1, std::string label = "") {
    InfoLayar i;
    i.info = "Kantor · Linux";
    i.status = status;
    i.mutu = "otomatis";
    i.mutuLabel = std::move(label);
    i.nMon = nMon;
    i.teksTengah = status == 2 ? "Vevize selesai: Ditutup" : "Menunggu izin dari komputer itu…";
    return i;
  }
  // The first picture fits the window to it; the tests then give the view their own size.
  void gambarPertama(const GambarBaru& g) {
    v->aturGambar(g);
    v->resize(1000, 544);
  }
  QImage lukis() {
    QImage img(v->size(), QImage::Format_RGB32);
    v->render(&img);
    return img;
  }
  void klik(QPointF titik, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent tekan(QEvent::MouseButtonPress, titik, v->mapToGlobal(titik), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(v.get(), &tekan);
    QMouseEvent lepas(QEvent::MouseButtonRelease, titik, v->mapToGlobal(titik), b, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(v.get(), &lepas);
  }
  QPointF tengahTombol(const QString& teks) {
    for (const auto& t : v->tombol()) {
      if (t.teks == teks) return t.kotak.center();
    }
    ADD_FAILURE() << "no button " << teks.toStdString();
    return {};
  }

  uji::Rekaman rek;
  std::unique_ptr<KVLayar> v;
};

// The toolbar's buttons as a person sees them in the painted view, right to left: each a run of
// button fill along a row near their top edge, with a light label inside.
struct TombolTerlihat {
  int kiri, kanan;
  bool merah;
  bool berlabel;
};

std::vector<TombolTerlihat> tombolTerlihat(const QImage& img) {
  const QColor merah(0xDC, 0x26, 0x26), biru(0x1E, 0x33, 0x55);
  std::vector<TombolTerlihat> hasil;
  for (int x = img.width() - 1; x >= 0;) {
    const QColor c = img.pixelColor(x, 11);
    if (c != merah && c != biru) {
      --x;
      continue;
    }
    TombolTerlihat t{x, x, c == merah, false};
    while (x >= 0 && img.pixelColor(x, 11) == c) t.kiri = x--;
    for (int xx = t.kiri; xx <= t.kanan && !t.berlabel; ++xx) {
      for (int y = 16; y < 29 && !t.berlabel; ++y)
        t.berlabel = img.pixelColor(xx, y).lightness() > 200;
    }
    hasil.push_back(t);
  }
  return hasil;
}

TEST_F(KVLayarUji, BilahAlatMenampilkanTombolSesuaiKeadaan) {
  struct Kasus {
    const char* nama;
    InfoLayar info;
    std::size_t jumlah;
  } kasus[] = {
      {"hidup, dua monitor", info(1, 2), 5},  // Putuskan, Layar penuh, Ctrl+Alt+Del, Mutu, Monitor
      {"menunggu, satu monitor", info(0, 1), 4},
      {"selesai", info(2, 2), 1},  // Tutup
  };
  for (const auto& k : kasus) {
    v->aturInfo(k.info);
    const auto t = tombolTerlihat(lukis());
    ASSERT_EQ(t.size(), k.jumlah) << k.nama;
    EXPECT_EQ(t[0].merah, k.info.status != 2) << k.nama << ": Putuskan is the red one, rightmost";
    EXPECT_GT(t[0].kanan, 980) << k.nama;
    for (std::size_t i = 0; i < t.size(); ++i) {
      EXPECT_TRUE(t[i].berlabel) << k.nama << ", button " << i;
      if (i > 0) {
        EXPECT_FALSE(t[i].merah) << k.nama << ", button " << i;
      }
    }
  }
  // The quality button grows with the level the remote reports.
  v->aturInfo(info(1, 1));
  const auto pendek = tombolTerlihat(lukis());
  v->aturInfo(info(1, 1, "Otomatis (Sangat hemat)"));
  const auto panjang = tombolTerlihat(lukis());
  ASSERT_EQ(pendek.size(), 4u);
  ASSERT_EQ(panjang.size(), 4u);
  EXPECT_GT(panjang[3].kanan - panjang[3].kiri, pendek[3].kanan - pendek[3].kiri + 40);
  EXPECT_EQ(panjang[2].kiri, pendek[2].kiri) << "the buttons to its right stay";
}

// Copied files that wait for the user bring an "Ambil" button; its click asks for them.
TEST_F(KVLayarUji, TombolAmbilHanyaSaatFileMenungguKlik) {
  InfoLayar i = info(1);
  i.info = "⚠ Ambil 3 file (512 MB) dari komputer itu?";
  i.tanyaFile = true;
  v->aturInfo(i);
  klik(tengahTombol("Ambil"));
  EXPECT_EQ(rek.ambil(), std::vector<std::string>{"aksi 3 ambil"});
  i.tanyaFile = false;
  v->aturInfo(i);
  for (const auto& t : v->tombol()) EXPECT_NE(t.teks, "Ambil");
}

TEST_F(KVLayarUji, MelukisKeadaanDiPersegiNya) {
  // Waiting without a picture: toolbar, amber dot, dark picture area with the middle text.
  v->aturInfo(info(0));
  QImage img = lukis();
  EXPECT_EQ(img.pixelColor(5, 5), kBilah);
  EXPECT_EQ(img.pixelColor(19, 22), QColor(0xD9, 0x77, 0x06));
  EXPECT_EQ(img.pixelColor(5, 100), kLatar);
  bool teks = false;
  for (int x = 300; x < 700 && !teks; ++x) {
    for (int y = 280; y < 310 && !teks; ++y) teks = img.pixelColor(x, y) != kLatar;
  }
  EXPECT_TRUE(teks) << "middle text drawn";
  EXPECT_TRUE(v->kotakGbr().isEmpty());

  // Live with a 640 × 480 picture: drawn one to one at (180, 54), green dot.
  gambarPertama(uji::gambarPenuh(640, 480, 0xCC2211));
  v->aturInfo(info(1));
  EXPECT_EQ(v->kotakGbr(), QRect(180, 54, 640, 480));
  img = lukis();
  EXPECT_EQ(img.pixelColor(19, 22), QColor(0x16, 0xA3, 0x4A));
  EXPECT_EQ(img.pixelColor(180, 54), QColor(0xCC, 0x22, 0x11));
  EXPECT_EQ(img.pixelColor(819, 533), QColor(0xCC, 0x22, 0x11));
  EXPECT_EQ(img.pixelColor(179, 54), kLatar);
  EXPECT_EQ(img.pixelColor(820, 533), kLatar);
  EXPECT_EQ(img.pixelColor(500, 50), kLatar);

  // Ended: red dot, the band (180, 270, 640, 48) over the picture with the middle text.
  v->aturInfo(info(2));
  img = lukis();
  EXPECT_EQ(img.pixelColor(19, 22), QColor(0xDC, 0x26, 0x26));
  EXPECT_EQ(img.pixelColor(182, 271), kBilah);
  EXPECT_EQ(img.pixelColor(817, 316), kBilah);
  EXPECT_EQ(img.pixelColor(182, 269), QColor(0xCC, 0x22, 0x11));
  EXPECT_EQ(img.pixelColor(182, 318), QColor(0xCC, 0x22, 0x11));
  int terang = 0;
  for (int x = 400; x < 600; ++x) terang += img.pixelColor(x, 294).lightness() > 200;
  EXPECT_GT(terang, 0) << "white text on the band";
  // The "Tutup" button's fill beside its label.
  EXPECT_EQ(img.pixelColor(921, 22), QColor(0x1E, 0x33, 0x55));
}

TEST_F(KVLayarUji, MenambalGambarDanMenskalakanKeTampilan) {
  v->aturInfo(info(1));
  gambarPertama(uji::gambarPenuh(2000, 1000, 0x2040C0));
  EXPECT_EQ(v->kotakGbr(), QRect(0, 44, 1000, 500));
  v->aturGambar(uji::gambarTambal(2000, 1000, {64, 32, 64, 32}, 0x10E020));
  EXPECT_EQ(v->gambar().pixelColor(64, 32), QColor(0x10, 0xE0, 0x20));
  EXPECT_EQ(v->gambar().pixelColor(127, 63), QColor(0x10, 0xE0, 0x20));
  EXPECT_EQ(v->gambar().pixelColor(128, 63), QColor(0x20, 0x40, 0xC0));
  QImage img = lukis();
  EXPECT_EQ(img.pixelColor(48, 68), QColor(0x10, 0xE0, 0x20));
  EXPECT_EQ(img.pixelColor(500, 300), QColor(0x20, 0x40, 0xC0));

  // Updates that do not add up are dropped and leave the picture as it was.
  GambarBaru rusak = uji::gambarTambal(2000, 1000, {1990, 0, 64, 32}, 0xFFFFFF);
  v->aturGambar(rusak);
  rusak = uji::gambarTambal(2000, 1000, {0, 0, 64, 32}, 0xFFFFFF);
  rusak.piksel.resize(rusak.piksel.size() - 4);
  v->aturGambar(rusak);
  rusak = uji::gambarTambal(2000, 1000, {0, 0, 64, 32}, 0xFFFFFF);
  rusak.penuh = true;  // "whole picture" with one tile
  v->aturGambar(rusak);
  EXPECT_EQ(v->gambar().size(), QSize(2000, 1000));
  EXPECT_EQ(v->gambar().pixelColor(0, 0), QColor(0x20, 0x40, 0xC0));
  EXPECT_EQ(v->gambar().pixelColor(1999, 0), QColor(0x20, 0x40, 0xC0));

  // A new size replaces the picture; it is then drawn one to one.
  v->aturGambar(uji::gambarPenuh(640, 480, 0x808080, 3));
  EXPECT_EQ(v->kotakGbr(), QRect(180, 54, 640, 480));
}

// Records the regions of the view's paint events.
class PengamatLukis : public QObject {
 public:
  QRegion wilayah;
  int jumlah = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      wilayah += static_cast<QPaintEvent*>(e)->region();
      ++jumlah;
    }
    return false;
  }
};

TEST_F(KVLayarUji, MelukisUlangHanyaPersegiBerubahTerskala) {
  v->aturInfo(info(1));
  gambarPertama(uji::gambarPenuh(2000, 1000, 0x2040C0));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  PengamatLukis p;
  v->installEventFilter(&p);
  v->aturGambar(uji::gambarTambal(2000, 1000, {640, 320, 64, 32}, 0x10E020));
  for (int i = 0; i < 50 && p.jumlah == 0; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  v->removeEventFilter(&p);
  ASSERT_GT(p.jumlah, 0);
  // The tile covers (320, 204)-(352, 220) in the view; two points more on each side.
  EXPECT_TRUE(QRect(318, 202, 36, 20).contains(p.wilayah.boundingRect()))
      << p.wilayah.boundingRect().x() << "," << p.wilayah.boundingRect().y() << " "
      << p.wilayah.boundingRect().width() << "x" << p.wilayah.boundingRect().height();
}

// Noise in the rectangle k of a lebar × tinggi picture: every pixel differs from its neighbours,
// so a rectangle scaled without its neighbours' pixels shows.
GambarBaru gambarAcak(int lebar, int tinggi, KotakPiksel k, std::uint32_t benih) {
  GambarBaru g;
  g.lebar = lebar;
  g.tinggi = tinggi;
  g.nomor = benih;
  g.penuh = k == KotakPiksel{0, 0, lebar, tinggi};
  g.kotak = {k};
  uji::Acak a(benih);
  g.piksel.resize(std::size_t(k.w) * k.h * 4);
  for (auto& b : g.piksel) b = std::uint8_t(a());
  return g;
}

// The largest difference of one colour channel between two images inside r, and where.
struct Selisih {
  int maks = 0;
  QPoint di;
};
Selisih selisih(const QImage& a, const QImage& b, const QRect& r) {
  Selisih s;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
      if (d > s.maks) s = {d, QPoint(x, y)};
    }
  }
  return s;
}

// What a view of this size paints for a picture given whole: the whole rescale.
QImage lukisUtuh(const QImage& gambar, QSize ukuran) {
  KVLayar w(9, AksiLayar{});
  GambarBaru g;
  g.lebar = gambar.width();
  g.tinggi = gambar.height();
  g.penuh = true;
  g.kotak = {{0, 0, g.lebar, g.tinggi}};
  for (int y = 0; y < g.tinggi; ++y) {
    const auto* baris = gambar.constScanLine(y);
    g.piksel.insert(g.piksel.end(), baris, baris + g.lebar * 4);
  }
  w.aturGambar(g);
  w.resize(ukuran);
  QImage img(ukuran, QImage::Format_RGB32);
  w.render(&img);
  return img;
}

// Partial updates keep the display-sized copy in step: after a series of rectangles (on tile
// edges, off them, at the picture's edges, overlapping), each painted at once, the window equals
// a whole rescale of the final picture. A rectangle scaled without the filter's reach into its
// neighbours leaves seams along its edges that this sees.
TEST_F(KVLayarUji, TambalanBertahapSamaDenganSkalaUtuh) {
  const struct {
    int lebar, tinggi;
    QSize tampil;
  } kasus[] = {
      {2000, 1000, {1000, 544}},  // exactly half
      {1920, 1080, {1100, 700}},  // 0.57
      {1366, 768, {1201, 733}},   // 0.87, odd sizes
      {3840, 2160, {1000, 600}},  // past half: the box filter averages
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(std::to_string(k.lebar) + "x" + std::to_string(k.tinggi));
    v = std::make_unique<KVLayar>(3, rek.aksi());
    v->show();
    v->aturInfo(info(1));
    gambarPertama(gambarAcak(k.lebar, k.tinggi, {0, 0, k.lebar, k.tinggi}, 1));
    v->resize(k.tampil);
    lukis();
    ASSERT_FALSE(v->gambarSkala().isNull());
    EXPECT_EQ(v->gambarSkala().size(), v->kotakGbr().size());
    const long long penuh = v->jumlahSkalaPenuh();
    const KotakPiksel tambal[] = {{64, 32, 64, 32},
                                  {65, 33, 63, 31},
                                  {0, 0, 17, 9},
                                  {k.lebar - 64, k.tinggi - 32, 64, 32},
                                  {k.lebar / 2 - 7, k.tinggi / 2 - 3, 200, 101},
                                  {k.lebar / 2, k.tinggi / 2, 1, 1},
                                  {300, 0, 1, k.tinggi}};
    std::uint32_t benih = 2;
    for (const auto& t : tambal) {
      v->aturGambar(gambarAcak(k.lebar, k.tinggi, t, benih++));
      lukis();
    }
    EXPECT_EQ(v->jumlahSkalaPenuh(), penuh) << "each update scaled only its rectangles";
    const QRect R = v->kotakGbr();
    const Selisih s = selisih(lukis(), lukisUtuh(v->gambar(), v->size()), R);
    EXPECT_LE(s.maks, 1) << "at " << s.di.x() << "," << s.di.y();
  }
}

// The scaled picture looks as smooth scaling draws it: on smooth content it agrees with the
// painter's own smooth scaling of the whole picture, so it is neither blocky nor shifted.
TEST_F(KVLayarUji, SkalaTampakSepertiSkalaHalus) {
  const int W = 1920, H = 1080;
  GambarBaru g = uji::gambarPenuh(W, H, 0);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      std::uint8_t* p = g.piksel.data() + (std::size_t(y) * W + x) * 4;
      p[0] = std::uint8_t(128 + 100 * std::sin(x / 7.0));
      p[1] = std::uint8_t(128 + 100 * std::sin(y / 5.0));
      p[2] = std::uint8_t((x + y) / 12);
    }
  }
  v->aturInfo(info(1));
  gambarPertama(g);
  v->resize(1100, 700);
  const QImage img = lukis();
  const QRect R = v->kotakGbr();
  QImage harap(v->size(), QImage::Format_RGB32);
  {
    QPainter p(&harap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(R), v->gambar(), QRectF(v->gambar().rect()));
  }
  const Selisih s = selisih(img, harap, R);
  EXPECT_LE(s.maks, 6) << "at " << s.di.x() << "," << s.di.y();
}

// A new window size rebuilds the scaled copy whole; an update that came while the copy was
// stale is in it after the size changed back.
TEST_F(KVLayarUji, UbahUkuranMembangunUlangSkala) {
  v->aturInfo(info(1));
  gambarPertama(gambarAcak(1920, 1080, {0, 0, 1920, 1080}, 1));
  lukis();
  const QSize awal = v->gambarSkala().size();
  const long long penuh = v->jumlahSkalaPenuh();
  v->resize(800, 500);
  lukis();
  EXPECT_EQ(v->jumlahSkalaPenuh(), penuh + 1);
  EXPECT_EQ(v->gambarSkala().size(), v->kotakGbr().size());
  EXPECT_NE(v->gambarSkala().size(), awal);
  EXPECT_EQ(selisih(lukis(), lukisUtuh(v->gambar(), v->size()), v->kotakGbr()).maks, 0);

  v->resize(1000, 544);
  v->aturGambar(gambarAcak(1920, 1080, {640, 320, 128, 64}, 7));  // before any paint at this size
  v->resize(800, 500);
  EXPECT_EQ(selisih(lukis(), lukisUtuh(v->gambar(), v->size()), v->kotakGbr()).maks, 0);

  // Grown to the picture's size: drawn one to one, no scaled copy.
  v->resize(1920, 1080 + 44);
  lukis();
  EXPECT_TRUE(v->gambarSkala().isNull());
}

// A picture that fits is painted pixel for pixel, also after partial updates; on a target of two
// pixels a point, a picture twice the drawn size in points is too.
TEST_F(KVLayarUji, UkuranAsliMelukisPikselPersis) {
  const struct {
    int lebar, tinggi;
    double kerapatan;
    QRect R;
  } kasus[] = {{640, 480, 1, {180, 54, 640, 480}}, {2000, 1000, 2, {0, 44, 1000, 500}}};
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.kerapatan);
    v->aturInfo(info(1));
    gambarPertama(gambarAcak(k.lebar, k.tinggi, {0, 0, k.lebar, k.tinggi}, 1));
    v->aturGambar(gambarAcak(k.lebar, k.tinggi, {33, 17, 100, 50}, 2));
    QImage img(v->size() * k.kerapatan, QImage::Format_RGB32);
    img.setDevicePixelRatio(k.kerapatan);
    v->render(&img);
    EXPECT_TRUE(v->gambarSkala().isNull());
    ASSERT_EQ(v->kotakGbr(), k.R);
    const QRect P(k.R.topLeft() * k.kerapatan, k.R.size() * k.kerapatan);
    QImage bagian = img.copy(P);
    bagian.setDevicePixelRatio(1);
    QImage asli = v->gambar();
    asli.setDevicePixelRatio(1);
    EXPECT_EQ(bagian, asli);
  }
}

TEST_F(KVLayarUji, MenuMutuMencentangOpsiBerlakuDanMengirimPilihan) {
  InfoLayar i = info(1);
  i.mutu = "tetap:2";
  v->aturInfo(i);
  auto menu = v->buatMenuMutu();
  const auto daftar = menu->actions();
  ASSERT_EQ(daftar.size(), 6);
  const char* judul[] = {"Otomatis", "Tajam", "Normal", "Hemat", "Lambat", "Sangat hemat"};
  const char* opsi[] = {"otomatis", "tetap:0", "tetap:1", "tetap:2", "tetap:3", "tetap:4"};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(daftar[k]->text(), judul[k]);
    EXPECT_EQ(daftar[k]->isChecked(), k == 3) << judul[k];
  }
  for (int k = 0; k < 6; ++k) {
    daftar[k]->trigger();
    EXPECT_EQ(rek.ambil(), (std::vector<std::string>{std::string("aksi 3 mutu ") + opsi[k]}));
  }
}

TEST_F(KVLayarUji, MenuMonitorMengikutiPilihanDanMengirimNomornya) {
  v->aturMonitor({{"Monitor 1  1920×1080 (utama)", 0, true},
                  {"Monitor 2  1280×1024", 1, false},
                  {"Semua monitor", -1, false}});
  auto menu = v->buatMenuMonitor();
  const auto daftar = menu->actions();
  ASSERT_EQ(daftar.size(), 3);
  EXPECT_EQ(daftar[0]->text(), QString::fromUtf8("Monitor 1  1920×1080 (utama)"));
  EXPECT_TRUE(daftar[0]->isChecked());
  EXPECT_FALSE(daftar[1]->isChecked());
  EXPECT_EQ(daftar[2]->text(), "Semua monitor");
  daftar[1]->trigger();
  daftar[2]->trigger();
  EXPECT_EQ(rek.ambil(), (std::vector<std::string>{"aksi 3 monitor 1", "aksi 3 monitor -1"}));
  v->aturMonitor({});
  EXPECT_TRUE(v->buatMenuMonitor()->actions().isEmpty());
}

TEST_F(KVLayarUji, BentukPenunjukMengikutiRemoteHanyaDiAtasGambar) {
  gambarPertama(uji::gambarPenuh(2000, 1000, 0x2040C0));
  v->aturInfo(info(1));
  const struct {
    const char* nama;
    Qt::CursorShape bentuk;
  } kasus[] = {{"text", Qt::IBeamCursor},
               {"pointer", Qt::PointingHandCursor},
               {"crosshair", Qt::CrossCursor},
               {"ew-resize", Qt::SizeHorCursor},
               {"ns-resize", Qt::SizeVerCursor},
               {"move", Qt::OpenHandCursor},
               {"not-allowed", Qt::ForbiddenCursor},
               {"default", Qt::ArrowCursor},
               {"zoom-in", Qt::ArrowCursor}};
  for (const auto& k : kasus) {
    v->aturKursorRemote(k.nama);
    v->aturKursor({500, 300});
    EXPECT_EQ(v->cursor().shape(), k.bentuk) << k.nama;
  }
  v->aturKursorRemote("text");
  v->aturKursor(tengahTombol("Putuskan"));
  EXPECT_EQ(v->cursor().shape(), Qt::PointingHandCursor);
  v->aturKursor({100, 20});
  EXPECT_EQ(v->cursor().shape(), Qt::ArrowCursor);
  v->aturKursor({500, 300});
  EXPECT_EQ(v->cursor().shape(), Qt::IBeamCursor);
  v->aturInfo(info(0));  // not live: the arrow over the picture
  v->aturKursor({500, 300});
  EXPECT_EQ(v->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(KVLayarUji, TombolBilahAlatBekerjaSaatKiriDilepas) {
  gambarPertama(uji::gambarPenuh(2000, 1000, 0x2040C0));
  v->aturInfo(info(1));
  rek.ambil();
  klik(tengahTombol("Putuskan"));
  klik(tengahTombol("Ctrl+Alt+Del"));
  EXPECT_EQ(rek.ambil(), (std::vector<std::string>{"aksi 3 putus", "aksi 3 cad"}));

  // A left press on the picture released over a button is the remote's release.
  const QPointF tombol = tengahTombol("Putuskan");
  QMouseEvent tekan(QEvent::MouseButtonPress, QPointF(500, 294), QPointF(), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(v.get(), &tekan);
  QMouseEvent lepas(QEvent::MouseButtonRelease, tombol, QPointF(), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(v.get(), &lepas);
  EXPECT_EQ(rek.ambil(), (std::vector<std::string>{
                             "mouse 3 1 1000 500 0",
                             "mouse 3 2 " + std::to_string(int(tombol.x()) * 2) + " 0 0"}));
}

TEST_F(KVLayarUji, TombolLayarPenuhBerganiDanAkhirKeluarLayarPenuh) {
  gambarPertama(uji::gambarPenuh(2000, 1000, 0x2040C0));
  v->aturInfo(info(1));
  klik(tengahTombol("Layar penuh"));
  EXPECT_TRUE(v->isFullScreen());
  QCoreApplication::processEvents();
  ASSERT_GE(v->tombol().size(), 2u);
  EXPECT_EQ(v->tombol()[1].teks, "Keluar layar penuh");
  EXPECT_EQ(v->tombol()[1].kotak.width(), 130);
  v->aturInfo(info(2));
  EXPECT_FALSE(v->isFullScreen());
  ASSERT_EQ(v->tombol().size(), 1u);
  EXPECT_EQ(v->tombol()[0].teks, "Tutup");
}

}  // namespace
}  // namespace kavra

#include "ui/qt/kv_layar.h"

#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>

#include <libyuv/cpu_id.h>
#include <libyuv/scale_argb.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstring>
#include <future>
#include <memory>

#include "kodek/mutu.h"

namespace kavra {
namespace {

const QColor kWarnaBilah(0x0B, 0x1F, 0x3A);
const QColor kWarnaLatar(0x0E, 0x12, 0x1A);
const QColor kWarnaTengah(0x9F, 0xB3, 0xD1);
const QColor kWarnaSandi(0xCB, 0xD5, 0xE1);
const QColor kWarnaAwas(0xFB, 0xBF, 0x24);

QColor warnaTitik(int status) {
  if (status == 1) return QColor(0x16, 0xA3, 0x4A);
  if (status == 2) return QColor(0xDC, 0x26, 0x26);
  return QColor(0xD9, 0x77, 0x06);
}

Qt::CursorShape bentukRemote(const QString& nama) {
  if (nama == u"text") return Qt::IBeamCursor;
  if (nama == u"pointer") return Qt::PointingHandCursor;
  if (nama == u"crosshair") return Qt::CrossCursor;
  if (nama == u"ew-resize") return Qt::SizeHorCursor;
  if (nama == u"ns-resize") return Qt::SizeVerCursor;
  if (nama == u"move") return Qt::OpenHandCursor;
  if (nama == u"not-allowed") return Qt::ForbiddenCursor;
  return Qt::ArrowCursor;
}

// Rectangles and pixels of a picture update agree with each other and with its size.
bool gambarSah(const GambarBaru& g) {
  if (g.lebar <= 0 || g.tinggi <= 0 || g.lebar > 16384 || g.tinggi > 16384) return false;
  std::size_t perlu = 0;
  for (const auto& k : g.kotak) {
    if (k.w <= 0 || k.h <= 0 || k.x < 0 || k.y < 0 || k.x > g.lebar - k.w || k.y > g.tinggi - k.h)
      return false;
    perlu += std::size_t(k.w) * std::size_t(k.h) * 4;
  }
  if (g.penuh && (g.kotak.size() != 1 || g.kotak[0] != KotakPiksel{0, 0, g.lebar, g.tinggi}))
    return false;
  return perlu <= g.piksel.size();
}

// Box filtering: averages each output pixel's footprint when shrinking past half, samples
// bilinearly otherwise (the look of smooth scaling).
constexpr auto kSaring = libyuv::kFilterBox;

// The pixels of a `tujuan`-sized scale of a `sumber`-sized picture that read any pixel of the
// span [a, a + n) of the source: the filter's reach of one source pixel, plus one destination
// pixel for the scaler's fixed-point rounding.
std::pair<int, int> rentangSkala(int a, int n, int sumber, int tujuan) {
  const double r = double(sumber) / tujuan;
  const int j0 = std::max(0, int(std::floor((a - 1) / r)) - 1);
  const int j1 = std::min(tujuan, int(std::ceil((a + n + 1) / r)) + 1);
  return {j0, j1};
}

QRect kotakSkala(const KotakPiksel& k, QSize sumber, QSize tujuan) {
  const auto [x0, x1] = rentangSkala(k.x, k.w, sumber.width(), tujuan.width());
  const auto [y0, y1] = rentangSkala(k.y, k.h, sumber.height(), tujuan.height());
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

// Work on at least this many pixels is split over two threads.
constexpr long long kPikselBerdua = 256 * 1024;

// Runs kerja(a, b) over [0, n): in two halves at once, the second on `bantu`'s thread, when
// `berdua`; otherwise (or with the helper busy) in one piece on this thread.
template <class F>
void jalankanBerdua(QThreadPool& bantu, int n, bool berdua, const F& kerja) {
  if (berdua && n >= 2) {
    const int tengah = n / 2;
    // The helper owns the promise: it may still be returning from set_value when get() returns.
    auto janji = std::make_shared<std::promise<void>>();
    std::future<void> selesai = janji->get_future();
    if (bantu.tryStart([&kerja, tengah, n, janji] {
          kerja(tengah, n);
          janji->set_value();
        })) {
      kerja(0, tengah);
      selesai.get();
      return;
    }
  }
  kerja(0, n);
}

// Scales the rectangle `bagian` of `tujuan` from the whole of `sumber`, so its pixels are the
// same as a whole rescale's (a band of rows is such a rectangle too).
void skalakan(QThreadPool& bantu, const QImage& sumber, QImage& tujuan, const QRect& bagian) {
  if (bagian.isEmpty()) return;
  // The pointers are taken here: bits() may detach, and the CPU probe runs once, on this thread.
  static const bool siap = libyuv::TestCpuFlag(libyuv::kCpuHasSSE2) >= 0;
  (void)siap;
  const std::uint8_t* s = sumber.constBits();
  std::uint8_t* d = tujuan.bits();
  const int ss = int(sumber.bytesPerLine()), sd = int(tujuan.bytesPerLine());
  const bool besar = (long long)bagian.width() * bagian.height() >= kPikselBerdua;
  jalankanBerdua(bantu, bagian.height(), besar, [&](int a, int b) {
    libyuv::ARGBScaleClip(s, ss, sumber.width(), sumber.height(), d, sd, tujuan.width(),
                          tujuan.height(), bagian.x(), bagian.y() + a, bagian.width(), b - a,
                          kSaring);
  });
}

// Copies n pixels, making them opaque: the fourth byte carries nothing, the image format wants
// it set.
void salinOpak(const std::uint8_t* sumber, std::uint32_t* tujuan, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i opak = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 4 <= n; i += 4) {
    const __m128i p =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(sumber + std::size_t(i) * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tujuan + i), _mm_or_si128(p, opak));
  }
#endif
  for (; i < n; ++i) {
    std::uint32_t p;
    std::memcpy(&p, sumber + std::size_t(i) * 4, 4);
    tujuan[i] = p | 0xFF000000u;
  }
}

}  // namespace

KVLayar::KVLayar(int idSesi, AksiLayar aksi, QWidget* induk)
    : QWidget(induk), idSesi_(idSesi), aksi_(std::move(aksi)) {
  bantu_.setMaxThreadCount(1);
  bantu_.setExpiryTimeout(-1);
  // Missing callbacks do nothing, so a partial set is safe.
  if (!aksi_.mouse) aksi_.mouse = [](int, const KejadianMouse&) {};
  if (!aksi_.roda) aksi_.roda = [](int, int) {};
  if (!aksi_.tombol) aksi_.tombol = [](int, const KejadianKunci&) {};
  if (!aksi_.tempel) aksi_.tempel = [](int, const std::string&) {};
  if (!aksi_.tempelFile) aksi_.tempelFile = [](int, const std::vector<std::filesystem::path>&) {};
  if (!aksi_.aksi) aksi_.aksi = [](int, const PerintahBilah&) {};
  if (!aksi_.tutup) aksi_.tutup = [](int) {};
  if (!aksi_.papanFile) {
    aksi_.papanFile = [] { return std::optional<std::vector<std::filesystem::path>>(); };
  }
  if (!aksi_.papanTeks) aksi_.papanTeks = [] { return QString(); };
  info_.mutu = "otomatis";
  info_.teksTengah = "Menghubungkan…";
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(200, 100);
  setAcceptDrops(true);
}

bool KVLayar::aktif() const { return info_.status == 1 && !gambar_.isNull(); }

bool KVLayar::layarPenuh() const { return window()->isFullScreen(); }

void KVLayar::alihLayarPenuh() {
  QWidget* w = window();
  if (w->isFullScreen()) {
    w->showNormal();
  } else {
    w->showFullScreen();
  }
  update(0, 0, width(), kTinggiBilah);
}

void KVLayar::susunTombol() {
  tombol_.clear();
  double R = width() - 8;
  auto tambah = [&](const QString& teks, const char* gaya, double w, std::function<void()> aksi) {
    tombol_.push_back({QRectF(R - w, 7, w, 30), teks, QString::fromLatin1(gaya), std::move(aksi)});
    R -= w + 6;
  };
  if (info_.status == 2) {
    tambah("Tutup", "bilah", 76, [this] { window()->close(); });
  } else {
    const int n = idSesi_;
    tambah("Putuskan", "bilahMerah", 86, [this, n] { aksi_.aksi(n, {.aksi = AksiBilah::Putus}); });
    if (layarPenuh()) {
      tambah("Keluar layar penuh", "bilah", 130, [this] { alihLayarPenuh(); });
    } else {
      tambah("Layar penuh", "bilah", 96, [this] { alihLayarPenuh(); });
    }
    tambah("Ctrl+Alt+Del", "bilah", 98, [this, n] { aksi_.aksi(n, {.aksi = AksiBilah::Cad}); });
    if (info_.tanyaFile) {
      tambah("Ambil", "bilah", 70, [this, n] { aksi_.aksi(n, {.aksi = AksiBilah::Ambil}); });
    }
    const QString label =
        QStringLiteral("Mutu: %1 ▾")
            .arg(info_.mutuLabel.empty() ? QStringLiteral("Otomatis")
                                         : QString::fromStdString(info_.mutuLabel));
    tambah(label, "bilah", lebarTeks(label, 12, Tebal::Setengah) + 26, [this] { menuMutu(); });
    if (info_.nMon > 1) tambah("Monitor ▾", "bilah", 88, [this] { menuMonitor(); });
  }
  tepiTombol_ = R;
  if (sorot_ >= int(tombol_.size())) sorot_ = -1;
}

void KVLayar::lukisBilah(QPainter& p) {
  p.fillRect(QRect(0, 0, width(), kTinggiBilah), kWarnaBilah);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(warnaTitik(info_.status));
  p.drawEllipse(QRectF(14, 17, 10, 10));
  p.restore();
  susunTombol();
  gambarTeksSatu(p, QRectF(32, 0, tepiTombol_ - 40, kTinggiBilah),
                 QString::fromStdString(info_.info), 12, Tebal::Biasa, Qt::white, Rata::Kiri);
  for (int i = 0; i < int(tombol_.size()); ++i) gambarTombol(p, tombol_[i], i == sorot_, 12);
}

void KVLayar::lukisGambar(QPainter& p, const QRegion& wilayah) {
  const QRect area(0, kTinggiBilah, width(), height() - kTinggiBilah);
  const QRect R = kotakGbr();
  const QString tengah = QString::fromStdString(info_.teksTengah);
  if (R.isEmpty()) {
    p.fillRect(area, kWarnaLatar);
    QRectF r(area.adjusted(40, 0, -40, 0));
    if (!info_.teksSandi.empty()) {
      // The check string (or the encryption warning) under the waiting text.
      r.translate(0, -16);
      gambarTeksSatu(p, r.translated(0, 34), QString::fromStdString(info_.teksSandi), 12.5,
                     info_.sandiAwas ? Tebal::Setengah : Tebal::Biasa,
                     info_.sandiAwas ? kWarnaAwas : kWarnaSandi, Rata::Tengah);
    }
    gambarTeksSatu(p, r, tengah, 15, Tebal::Biasa, kWarnaTengah, Rata::Tengah);
    return;
  }
  for (const QRect& r : (QRegion(area) - R) & wilayah) p.fillRect(r, kWarnaLatar);
  if (wilayah.intersects(R)) {
    // Both images are at the drawn size in device pixels, so this is a plain copy of the
    // exposed part (the painter is clipped to it). The pixel density is the target's: the
    // window's backing store, or an image the view is rendered into.
    const double d = p.paintEngine()->paintDevice()->devicePixelRatioF();
    if (siapkanSkala(d)) {
      p.drawImage(R.topLeft(), skala_);
    } else if (ukuranPeranti(R, d) == gambar_.size()) {
      gambar_.setDevicePixelRatio(d);
      p.drawImage(R.topLeft(), gambar_);
    } else {
      // Enlarged (a high-density screen showing a small picture): the painter scales.
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(R), gambar_, QRectF(gambar_.rect()));
    }
  }
  if (info_.status == 2) {
    const QRectF pita(R.x(), R.y() + R.height() / 2.0 - 24, R.width(), 48);
    p.fillRect(pita, kWarnaBilah);
    gambarTeksSatu(p, pita, tengah, 14, Tebal::Setengah, Qt::white, Rata::Tengah);
  }
}

void KVLayar::paintEvent(QPaintEvent* e) {
  ++jumlahLukis_;
  QPainter p(this);
  if (e->region().intersects(QRect(0, 0, width(), kTinggiBilah))) lukisBilah(p);
  lukisGambar(p, e->region());
}

void KVLayar::resizeEvent(QResizeEvent*) {
  susunTombol();
  update();
}

void KVLayar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange) {
    susunTombol();
    update();
  } else if (e->type() == QEvent::ActivationChange) {
    if (!isActiveWindow()) lepasAltTab_ = false;
    perbaruiTangkap();
  }
  QWidget::changeEvent(e);
}

QSize KVLayar::ukuranPeranti(const QRect& R, double d) {
  if (d == 1.0) return R.size();
  return {int(std::lround(R.width() * d)), int(std::lround(R.height() * d))};
}

bool KVLayar::pakaiSkala(QSize peranti) const {
  // Only shrinking: the scaler cannot enlarge part of a picture.
  return !peranti.isEmpty() && peranti != gambar_.size() && peranti.width() <= lebar() &&
         peranti.height() <= tinggi();
}

bool KVLayar::siapkanSkala(double d) {
  const QSize peranti = ukuranPeranti(kotakGbr(), d);
  if (!pakaiSkala(peranti)) {
    skala_ = QImage();
    return false;
  }
  if (skala_.size() != peranti || skalaDari_ != gambar_.size()) {
    skala_ = QImage(peranti, QImage::Format_RGB32);
    skalaDari_ = gambar_.size();
    skalakan(bantu_, gambar_, skala_, skala_.rect());
    ++jumlahSkalaPenuh_;
  }
  skala_.setDevicePixelRatio(d);
  return true;
}

QRect KVLayar::kotakTampil(const KotakPiksel& k) const {
  const QRect R = kotakGbr();
  if (R.isEmpty()) return {};
  const QSize peranti = ukuranPeranti(R, devicePixelRatioF());
  const QRect p = kotakSkala(k, gambar_.size(), peranti);
  if (p.isEmpty()) return {};
  // Back to points, rounded outwards.
  const double sx = double(R.width()) / peranti.width();
  const double sy = double(R.height()) / peranti.height();
  const int x0 = int(std::floor(p.x() * sx)), y0 = int(std::floor(p.y() * sy));
  const int x1 = int(std::ceil((p.x() + p.width()) * sx));
  const int y1 = int(std::ceil((p.y() + p.height()) * sy));
  return QRect(R.x() + x0, R.y() + y0, x1 - x0, y1 - y0) & R;
}

void KVLayar::tempelKotak(const GambarBaru& g, QRegion& ubah) {
  const std::uint8_t* sumber = g.piksel.data();
  // The scaled copy follows the rectangles only while it fits the current drawn size; a stale
  // one is dropped and rebuilt whole at the next paint.
  const QSize peranti = ukuranPeranti(kotakGbr(), devicePixelRatioF());
  const bool ikut = !skala_.isNull() && skala_.size() == peranti && skalaDari_ == gambar_.size() &&
                    pakaiSkala(peranti);
  if (!ikut) skala_ = QImage();
  std::uint8_t* bits = gambar_.bits();  // detaches before any helper thread writes
  const std::size_t stride = std::size_t(gambar_.bytesPerLine());
  for (const auto& k : g.kotak) {
    const std::size_t baris = std::size_t(k.w) * 4;
    jalankanBerdua(bantu_, k.h, (long long)k.w * k.h >= kPikselBerdua, [&](int a, int b) {
      for (int y = a; y < b; ++y) {
        salinOpak(sumber + std::size_t(y) * baris,
                  reinterpret_cast<std::uint32_t*>(bits + std::size_t(k.y + y) * stride) + k.x,
                  k.w);
      }
    });
    sumber += baris * std::size_t(k.h);
  }
  // Scaled after all are patched: a scaled rectangle reads its neighbours' pixels.
  for (const auto& k : g.kotak) {
    if (ikut) skalakan(bantu_, gambar_, skala_, kotakSkala(k, gambar_.size(), peranti));
    ubah += kotakTampil(k);
  }
}

void KVLayar::aturGambar(const GambarBaru& g) {
  if (!gambarSah(g)) return;
  ++jumlahGambar_;
  const bool pertama = gambar_.isNull();
  const bool ukuranBaru = gambar_.size() != QSize(g.lebar, g.tinggi);
  if (ukuranBaru) {
    gambar_ = QImage(g.lebar, g.tinggi, QImage::Format_RGB32);
    if (!g.penuh) gambar_.fill(Qt::black);
  }
  QRegion ubah;
  tempelKotak(g, ubah);
  if (pertama) {
    sesuaikan();
    perbaruiTangkap();
  }
  if (ukuranBaru) {
    update();
  } else {
    update(ubah);
  }
}

void KVLayar::aturInfo(const InfoLayar& info) {
  const bool keluarPenuh = info.status == 2 && info_.status != 2;
  const bool semua = info.status != info_.status || info.teksTengah != info_.teksTengah ||
                     info.teksSandi != info_.teksSandi || info.sandiAwas != info_.sandiAwas;
  info_ = info;
  if (keluarPenuh && layarPenuh()) window()->showNormal();
  susunTombol();
  perbaruiTangkap();
  if (semua) {
    update();
  } else {
    update(0, 0, width(), kTinggiBilah);
  }
}

void KVLayar::aturKursorRemote(const QString& nama) {
  kursorCSS_ = nama;
  if (window()->isActiveWindow()) aturKursor(mapFromGlobal(QCursor::pos().toPointF()));
}

int KVLayar::kenaTombolDi(QPointF titik) const {
  if (titik.y() >= kTinggiBilah) return -1;
  return kenaTombol(tombol_, titik);
}

void KVLayar::aturSorot(int i) {
  if (i == sorot_) return;
  sorot_ = i;
  update(0, 0, width(), kTinggiBilah);
}

void KVLayar::aturKursor(QPointF titik) {
  const QRect R = kotakGbr();
  const bool diGambar = titik.y() >= kTinggiBilah && aktif() &&
                        keLayar(R, lebar(), tinggi(), titik, false).has_value();
  Qt::CursorShape bentuk;
  if (diGambar) {
    bentuk = bentukRemote(kursorCSS_);
  } else {
    bentuk = kenaTombolDi(titik) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
  }
  if (cursor().shape() != bentuk) setCursor(bentuk);
}

std::unique_ptr<QMenu> KVLayar::buatMenuMutu() {
  auto menu = std::make_unique<QMenu>();
  auto* grup = new QActionGroup(menu.get());  // one choice: drawn as radio items
  for (const NamaOpsi& m : namaOpsi) {
    QAction* a = menu->addAction(QString::fromUtf8(m.label.data(), qsizetype(m.label.size())));
    a->setCheckable(true);
    a->setActionGroup(grup);
    a->setChecked(info_.mutu == m.opsi);
    const PerintahBilah p{.aksi = AksiBilah::Mutu, .mutu = m.opsi};
    connect(a, &QAction::triggered, this, [this, p] { aksi_.aksi(idSesi_, p); });
  }
  return menu;
}

std::unique_ptr<QMenu> KVLayar::buatMenuMonitor() {
  auto menu = std::make_unique<QMenu>();
  auto* grup = new QActionGroup(menu.get());
  for (const PilihanMonitor& m : menuMon_) {
    QAction* a = menu->addAction(QString::fromStdString(m.label));
    a->setCheckable(true);
    a->setActionGroup(grup);
    a->setChecked(m.dipilih);
    const PerintahBilah p{.aksi = AksiBilah::Monitor, .monitor = m.nomor};
    connect(a, &QAction::triggered, this, [this, p] { aksi_.aksi(idSesi_, p); });
  }
  return menu;
}

void KVLayar::menuMutu() {
  QMenu* m = buatMenuMutu().release();
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->popup(QCursor::pos());
}

void KVLayar::menuMonitor() {
  QMenu* m = buatMenuMonitor().release();
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->popup(QCursor::pos());
}

void KVLayar::sesuaikan() {
  QWidget* w = window();
  if (lebar() <= 0 || w->isFullScreen() || !w->screen()) return;
  const QRect V = w->screen()->availableGeometry();
  const double s =
      std::min({1.0, 0.92 * V.width() / lebar(), 0.92 * V.height() / (tinggi() + kTinggiBilah)});
  const int cw = int(std::lround(std::max(lebar() * s, 640.0)));
  const int ch = int(std::lround(tinggi() * s)) + kTinggiBilah;
  // The view fills its window's content area.
  const QSize bingkai = w->frameGeometry().size() - w->size();
  const QSize isi(cw, ch);
  w->resize(isi);
  const QSize luar = isi + bingkai;
  w->move(V.x() + (V.width() - luar.width()) / 2, V.y() + (V.height() - luar.height()) / 2);
}

}  // namespace kavra

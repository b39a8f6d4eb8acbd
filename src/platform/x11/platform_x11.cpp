#include "platform/x11/platform_x11.h"

#include "platform/x11/gambar_x11.h"
#include "platform/x11/monitor_x11.h"

namespace kavra {

const TeksPlatform& teksPlatformLinux() {
  static const TeksPlatform t = {
      "Linux",
      "Linux itu belum memberi izin Perekaman Layar untuk Vevize Kavra",
      "Linux itu belum memberi izin Aksesibilitas: layar terlihat, tetapi mouse & keyboard belum "
      "bisa dikendalikan",
      "tangkap layar Linux gagal (%d)",
      "kirim / ambil file belum tersedia di Linux",
      "",
      "",
  };
  return t;
}

PlatformX11::PlatformX11(TampilanX11 t, PengaturanX11 atur)
    : t_(std::move(t)),
      atur_(atur),
      suntik_(t_.c.get(), t_.layar->root, atur.rodaMaks),
      tangkap_(atur.tangkap) {}

PlatformX11::~PlatformX11() { tangkap_.henti(); }

DaftarLayarAsli PlatformX11::daftarLayar() { return daftarMonitorX11(t_.c.get(), t_.layar); }

MulaiTangkapAsli PlatformX11::tangkapMulai(int indeks) {
  tangkap_.henti();
  const DaftarLayarAsli d = daftarLayar();
  MulaiTangkapAsli m;
  if (d.layar.empty()) return m;
  const int n = static_cast<int>(d.layar.size());
  const BatasLayar b =
      d.layar[static_cast<std::size_t>(indeks >= 0 && indeks < n ? indeks : d.utama)];
  {
    std::lock_guard l(mu_);
    batas_ = b;
    adaBatas_ = true;
  }
  m.adaBatas = true;
  m.batas = b;
  m.kode = tangkap_.mulai(t_.nama, KotakX11{static_cast<int>(b.x), static_cast<int>(b.y),
                                            static_cast<int>(b.lebar), static_cast<int>(b.tinggi)});
  return m;
}

int PlatformX11::tangkapAmbil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) {
  if (tangkap_.berjalan()) return tangkap_.ambil(tujuan, lebar, tinggi);
  // Without a running capture: a one-off picture of the display captured last.
  BatasLayar b;
  {
    std::lock_guard l(mu_);
    if (!adaBatas_) return -1;
    b = batas_;
  }
  const KotakX11 k{static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.lebar),
                   static_cast<int>(b.tinggi)};
  FormatX11 f;
  if (lebar != k.lebar || tinggi != k.tinggi ||
      tujuan.size() < static_cast<std::size_t>(lebar) * tinggi * 4 ||
      !formatDidukung(t_.c.get(), t_.layar, f)) {
    return -1;
  }
  PengambilX11 p(t_.c.get(), t_.layar->root, k, f, false);
  return p.ambil(tujuan.data()) ? 1 : -1;
}

int PlatformX11::tangkapAmbilUbah(std::span<std::uint8_t> tujuan, int lebar, int tinggi,
                                  bool sebagian, std::vector<KotakAsli>& ubah) {
  if (!tangkap_.berjalan())
    return PlatformAsli::tangkapAmbilUbah(tujuan, lebar, tinggi, sebagian, ubah);
  std::vector<KotakX11> k;
  const int r = tangkap_.ambilUbah(tujuan, lebar, tinggi, sebagian, k);
  ubah.clear();
  for (const auto& b : k) ubah.push_back(KotakAsli{b.x, b.y, b.lebar, b.tinggi});
  return r;
}

void PlatformX11::tangkapHenti() { tangkap_.henti(); }

void PlatformX11::kirimMouse(const MouseAsli& e) { suntik_.mouse(e); }
void PlatformX11::kirimRoda(int baris) { suntik_.roda(baris); }
void PlatformX11::kirimKunci(const KunciAsli& e) { suntik_.kunci(e); }

void PlatformX11::posisiKursor(double& x, double& y) {
  x = 0;
  y = 0;
  xcb_connection_t* c = t_.c.get();
  auto k = xcb_query_pointer(c, t_.layar->root);
  Balasan<xcb_query_pointer_reply_t> b(xcb_query_pointer_reply(c, k, nullptr));
  if (!b) return;
  x = b->root_x;
  y = b->root_y;
}

KunciAsli PlatformX11::kombinasiPaksaKeluar() const {
  return {46, 117, true, kModPerintah | kModOpsi};  // Delete with Control + Alt
}

bool PlatformX11::izinLayar() {
  xcb_connection_t* c = t_.c.get();
  FormatX11 f;
  if (xcb_connection_has_error(c) || !formatDidukung(c, t_.layar, f)) return false;
  auto k = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, t_.layar->root, 0, 0, 1, 1, ~0u);
  Balasan<xcb_get_image_reply_t> b(xcb_get_image_reply(c, k, nullptr));
  return b != nullptr;
}

bool PlatformX11::izinAkses() {
  xcb_connection_t* c = t_.c.get();
  return !xcb_connection_has_error(c) && adaEkstensi(c, "XTEST");
}

Hasil<std::shared_ptr<PlatformAsli>> bukaPlatformX11(const char* tampilan, PengaturanX11 atur) {
  auto t = bukaTampilanX11(tampilan);
  if (!t) return gagal(t.error());
  return std::make_shared<PlatformX11>(std::move(*t), atur);
}

}  // namespace kavra

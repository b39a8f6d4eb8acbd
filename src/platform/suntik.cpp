// The injection rules: button numbers, clamping, click counting, drags, the modifier mask, the
// wheel rule, the key table and the force-quit and paste sequences. Every operation holds the
// process-wide injection lock while it reads or changes the state and posts its events.
#include "platform/suntik.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/peta_kunci.h"
#include "platform/platform.h"

namespace kavra {
namespace {

struct Keadaan {
  std::uint64_t mask = 0;
  std::set<int> kunciTurun;  // wire codes pressed and not released since
  unsigned tombolTurun = 0;  // bit b: wire button b pressed and not released since
  int ditahan = -1;
  int tekanTerakhir = -1;
  int klik = 1;
  double waktuTekan = 0;
  double xTekan = 0, yTekan = 0;
  BatasLayar batas;
};

std::mutex gKunci;  // the injection lock
Keadaan gKeadaan;
PengaturanSuntik gAtur;

double sekarangDetik() {
  if (gAtur.jam) return gAtur.jam();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Clamps a wire position into [0, ukuran - 1] of the captured display.
double jepit(int v, double ukuran) {
  const double batas = std::trunc(ukuran) - 1;
  double h = v;
  if (h >= ukuran) h = batas;
  if (h <= 0) h = 0;
  return h;
}

TombolAsli tombolAsli(int wire) {
  switch (wire) {
    case 2:
      return TombolAsli::Kanan;
    case 1:
      return TombolAsli::Tengah;
    default:
      return TombolAsli::Kiri;
  }
}

// Counts a press of `tombol` at (x, y) and records it as the last press. Caller holds the lock.
int hitungKlik(int tombol, double x, double y) {
  Keadaan& k = gKeadaan;
  const double t = sekarangDetik();
  const bool lanjut = tombol == k.tekanTerakhir && t - k.waktuTekan < gAtur.batasKlikDetik &&
                      std::fabs(x - k.xTekan) < gAtur.jarakKlik &&
                      std::fabs(y - k.yTekan) < gAtur.jarakKlik;
  k.klik = lanjut ? k.klik + 1 : 1;
  k.waktuTekan = t;
  k.xTekan = x;
  k.yTekan = y;
  k.tekanTerakhir = tombol;
  k.ditahan = tombol;
  return k.klik;
}

// Presses and releases one key with `mask` in place of the current mask, then restores it.
// Caller holds the lock.
void tekanDenganMask(PlatformAsli& p, KunciAsli kunci, std::uint64_t mask) {
  const std::uint64_t simpan = gKeadaan.mask;
  gKeadaan.mask = mask;
  kunci.mask = mask;
  kunci.turun = true;
  p.kirimKunci(kunci);
  kunci.turun = false;
  p.kirimKunci(kunci);
  gKeadaan.mask = simpan;
}

void tekanTempel() {
  auto p = platformTerpasang();
  std::lock_guard l(gKunci);
  if (p) tekanDenganMask(*p, KunciAsli{86, 9, true, kModPerintah}, kModPerintah);
}

void jeda() {
  std::chrono::microseconds j;
  {
    std::lock_guard l(gKunci);
    j = gAtur.jedaTempel;
  }
  if (j.count() > 0) std::this_thread::sleep_for(j);
}

}  // namespace

void aturPengaturanSuntik(PengaturanSuntik p) {
  std::lock_guard l(gKunci);
  gAtur = std::move(p);
}

std::size_t batasTeksTempel() {
  std::lock_guard l(gKunci);
  return gAtur.batasTeksTempel;
}

KeadaanSuntik keadaanSuntik() {
  std::lock_guard l(gKunci);
  const Keadaan& k = gKeadaan;
  return {k.mask,       k.ditahan, k.tekanTerakhir,
          k.klik,       k.batas,   std::vector<int>(k.kunciTurun.begin(), k.kunciTurun.end()),
          k.tombolTurun};
}

void aturBatasLayar(BatasLayar b) {
  std::lock_guard l(gKunci);
  gKeadaan.batas = b;
}

void aturUlangSuntik() {
  std::lock_guard l(gKunci);
  gKeadaan = Keadaan{};
}

void kv_mouse(int jenis, int x, int y, int tombol) {
  auto p = platformTerpasang();
  std::lock_guard l(gKunci);
  Keadaan& k = gKeadaan;
  const int b = static_cast<unsigned>(tombol) <= 2 ? tombol : 0;
  MouseAsli e;
  e.x = k.batas.x + jepit(x, k.batas.lebar);
  e.y = k.batas.y + jepit(y, k.batas.tinggi);
  if (jenis == 1) {
    e.jenis = MouseAsli::Jenis::Tekan;
    e.tombol = tombolAsli(b);
    e.klik = hitungKlik(b, e.x, e.y);
    k.tombolTurun |= 1u << b;
  } else if (jenis != 0) {
    e.jenis = MouseAsli::Jenis::Lepas;
    e.tombol = tombolAsli(b);
    k.ditahan = -1;
    k.tombolTurun &= ~(1u << b);
    e.klik = k.klik;
  } else if (k.ditahan >= 0 && k.ditahan <= 2) {
    e.jenis = MouseAsli::Jenis::Seret;
    e.tombol = tombolAsli(k.ditahan);
  }
  e.mask = k.mask;
  if (p) p->kirimMouse(e);
}

void kv_roda(int jumlah) {
  // An amount of 0 has no direction; nothing is posted for it.
  if (jumlah == 0) return;
  int baris;
  if (jumlah > 0 && jumlah <= 39) {
    baris = 1;
  } else if (jumlah < 0 && jumlah >= -39) {
    baris = -1;
  } else {
    baris = jumlah / 40;
  }
  auto p = platformTerpasang();
  std::lock_guard l(gKunci);
  if (p) p->kirimRoda(baris);
}

int kv_tombol(int kode, int lepas) {
  const int host = kodeHostDariWire(kode);
  if (host < 0) return 0;
  auto p = platformTerpasang();
  std::lock_guard l(gKunci);
  if (const std::uint64_t bit = bitModifierWire(kode)) {
    if (lepas) {
      gKeadaan.mask &= ~bit;
    } else {
      gKeadaan.mask |= bit;
    }
  }
  if (lepas) {
    gKeadaan.kunciTurun.erase(kode);
  } else {
    gKeadaan.kunciTurun.insert(kode);
  }
  if (p) p->kirimKunci(KunciAsli{kode, host, lepas == 0, gKeadaan.mask});
  return 1;
}

void lepasSemuaDitekan() {
  auto p = platformTerpasang();
  double x = 0, y = 0;
  if (p) p->posisiKursor(x, y);
  std::lock_guard l(gKunci);
  Keadaan& k = gKeadaan;
  // Other keys first, modifiers last, so nothing is typed with a modifier it no longer has.
  std::vector<int> urut(k.kunciTurun.begin(), k.kunciTurun.end());
  std::stable_partition(urut.begin(), urut.end(),
                        [](int kode) { return bitModifierWire(kode) == 0; });
  for (int kode : urut) {
    k.mask &= ~bitModifierWire(kode);
    if (p) p->kirimKunci(KunciAsli{kode, kodeHostDariWire(kode), false, k.mask});
  }
  k.kunciTurun.clear();
  for (int b = 0; b <= 2; ++b) {
    if ((k.tombolTurun & (1u << b)) == 0) continue;
    MouseAsli e;
    e.jenis = MouseAsli::Jenis::Lepas;
    e.x = x;
    e.y = y;
    e.tombol = tombolAsli(b);
    e.klik = k.klik;
    e.mask = k.mask;
    if (p) p->kirimMouse(e);
  }
  if (k.tombolTurun != 0) k.ditahan = -1;
  k.tombolTurun = 0;
}

void kv_kombinasi_paksa_keluar() {
  auto p = platformTerpasang();
  std::lock_guard l(gKunci);
  if (!p) return;
  const KunciAsli kombinasi = p->kombinasiPaksaKeluar();
  tekanDenganMask(*p, kombinasi, kombinasi.mask);
}

void kv_kursor_posisi(int& x, int& y) {
  auto p = platformTerpasang();
  x = 0;
  y = 0;
  if (!p) return;
  double gx = 0, gy = 0;
  p->posisiKursor(gx, gy);
  BatasLayar b;
  {
    std::lock_guard l(gKunci);
    b = gKeadaan.batas;
  }
  const auto potong = [](double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : -2147483647 - 1;
    if (v >= 2147483647.0) return 2147483647;
    return static_cast<int>(v);
  };
  x = potong(gx - b.x);
  y = potong(gy - b.y);
}

bool kv_tempel(std::string_view teks) {
  // The keystroke only once the clipboard holds the text: otherwise it would paste whatever was
  // there before. Where the session's clipboard cannot be reached, nothing is pasted at all.
  if (!kv_papan_tersedia() || !kv_papan_atur(teks)) return false;
  jeda();
  tekanTempel();
  return true;
}

bool kv_tempel_file(const std::vector<std::filesystem::path>& daftar) {
  if (!kv_papan_tersedia() || !kv_papan_file_atur(daftar)) return false;
  jeda();
  tekanTempel();
  return true;
}

}  // namespace kavra

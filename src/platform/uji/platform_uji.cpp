/*
 * An in-memory PlatformAsli for tests, with one mutex mu_ guarding all its state so tests and the
 * code under test may call from any thread. tangkapMulai picks a display and sizes a zeroed
 * picture for it, lukis fills that picture whole, and tangkapAmbil hands each painted picture out
 * once. ubahUkuran and akhiriTangkap make later takes fail. The kirim methods append to the
 * primitive log and wake tungguCatatan through adaCatatan_, and teksPrimitif turns entries into
 * short texts for comparisons.
 */
#include "platform/uji/platform_uji.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kavra {
namespace {

const TeksPlatform kTeksUji = {
    "Linux",
    "Linux itu belum memberi izin Perekaman Layar untuk Vevize Kavra",
    "Linux itu belum memberi izin Aksesibilitas: layar terlihat, tetapi mouse & keyboard belum "
    "bisa dikendalikan",
    "tangkap layar Linux gagal (%d)",
    "kirim / ambil file belum tersedia di Linux",
    "Pilih layar dan aktifkan kendali jarak jauh di dialog sistem",
    "papan klip Linux itu tidak bisa dipakai dari Vevize Kavra",
};

}  // namespace

std::string teksPrimitif(const PrimitifUji& p) {
  char buf[96];
  if (const auto* m = std::get_if<MouseAsli>(&p)) {
    // Both tables are indexed by the enum's numeric value, so their order must follow the enum's
    // declaration.
    static const char* const kJenis[] = {"gerak", "seret", "tekan", "lepas"};
    static const char* const kTombol[] = {"kiri", "kanan", "tengah"};
    std::string s = kJenis[static_cast<int>(m->jenis)];
    if (m->jenis != MouseAsli::Jenis::Gerak) {
      s += std::string(" ") + kTombol[static_cast<int>(m->tombol)];
    }
    // %g drops a zero fraction, so a position of 3359.0 prints as 3359.
    std::snprintf(buf, sizeof buf, " %g,%g", m->x, m->y);
    s += buf;
    if (m->jenis == MouseAsli::Jenis::Tekan || m->jenis == MouseAsli::Jenis::Lepas) {
      s += " k" + std::to_string(m->klik);
    }
    if (m->mask != 0) {
      std::snprintf(buf, sizeof buf, " m%llx", static_cast<unsigned long long>(m->mask));
      s += buf;
    }
    return s;
  }
  if (const auto* r = std::get_if<int>(&p)) return "roda " + std::to_string(*r);
  const auto& k = std::get<KunciAsli>(p);
  std::snprintf(buf, sizeof buf, "%s w%d h%d m%llx", k.turun ? "turun" : "naik", k.kodeWire,
                k.kodeHost, static_cast<unsigned long long>(k.mask));
  return buf;
}

// Without aturLayar there is one 1280 × 720 display at the origin, with main index 0.
PlatformUji::PlatformUji() : layar_{BatasLayar{0, 0, 1280, 720}} {}

void PlatformUji::aturLayar(std::vector<BatasLayar> layar, int utama) {
  std::lock_guard l(mu_);
  layar_ = std::move(layar);
  utama_ = utama;
}

void PlatformUji::aturHasilMulai(int kode) {
  std::lock_guard l(mu_);
  hasilMulai_ = kode;
}

bool PlatformUji::lukis(std::span<const std::uint8_t> bgra) {
  std::lock_guard l(mu_);
  // A paint replaces any picture not yet taken and sets siap_, so the next take answers 1.
  if (!jalan_ || bgra.size() != gambar_.size()) return false;
  std::memcpy(gambar_.data(), bgra.data(), bgra.size());
  siap_ = true;
  return true;
}

void PlatformUji::aturKursor(double x, double y) {
  std::lock_guard l(mu_);
  kursorX_ = x;
  kursorY_ = y;
}

void PlatformUji::aturIzin(bool layar, bool akses) {
  std::lock_guard l(mu_);
  izinLayar_ = layar;
  izinAkses_ = akses;
}

int PlatformUji::jumlahMintaIzin() const {
  std::lock_guard l(mu_);
  return minta_;
}

bool PlatformUji::berjalan() const {
  std::lock_guard l(mu_);
  return jalan_;
}

int PlatformUji::indeksTangkap() const {
  std::lock_guard l(mu_);
  return indeks_;
}

void PlatformUji::ukuranTangkap(int& lebar, int& tinggi) const {
  std::lock_guard l(mu_);
  lebar = lebar_;
  tinggi = tinggi_;
}

std::vector<std::string> PlatformUji::catatanTeks() const {
  std::vector<std::string> v;
  // catatan() copies the log under mu_, so the formatting runs unlocked.
  for (const auto& p : catatan()) v.push_back(teksPrimitif(p));
  return v;
}

bool PlatformUji::tungguCatatan(std::size_t jumlah, std::chrono::milliseconds batas) const {
  std::unique_lock l(mu_);
  // The predicate is checked under mu_ before waiting and after each wake, so entries posted
  // before the wait began still count.
  return adaCatatan_.wait_for(l, batas, [&] { return catatan_.size() >= jumlah; });
}

std::vector<PrimitifUji> PlatformUji::catatan() const {
  std::lock_guard l(mu_);
  return catatan_;
}

void PlatformUji::kosongkanCatatan() {
  std::lock_guard l(mu_);
  catatan_.clear();
}

const TeksPlatform& PlatformUji::teks() const { return kTeksUji; }

DaftarLayarAsli PlatformUji::daftarLayar() {
  std::lock_guard l(mu_);
  return {layar_, utama_};
}

MulaiTangkapAsli PlatformUji::tangkapMulai(int indeks) {
  std::lock_guard l(mu_);
  // A new start first stops the old capture and forgets any end reason.
  jalan_ = false;
  berakhir_.reset();
  if (layar_.empty()) return {1, false, {}};
  const int n = static_cast<int>(layar_.size());
  // An index outside the list falls back to the main index, held in range: main 5 with 3 displays
  // gives 2.
  indeks_ = indeks >= 0 && indeks < n ? indeks : std::clamp(utama_, 0, n - 1);
  const BatasLayar b = layar_[static_cast<std::size_t>(indeks_)];
  // Fractional sides are truncated, so 1920.6 gives 1920.
  lebar_ = static_cast<int>(std::trunc(b.lebar));
  tinggi_ = static_cast<int>(std::trunc(b.tinggi));
  gambar_.assign(static_cast<std::size_t>(lebar_) * static_cast<std::size_t>(tinggi_) * 4, 0);
  siap_ = false;
  // A forced failure still returns the display's bounds, but the capture is not marked running.
  if (hasilMulai_ != 0) return {hasilMulai_, true, b};
  jalan_ = true;
  return {0, true, b};
}

int PlatformUji::tangkapAmbil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) {
  std::lock_guard l(mu_);
  if (!jalan_) return -1;
  // A size other than the running one, or an ended capture, answers -1.
  if (lebar != lebar_ || tinggi != tinggi_ || berakhir_) return -1;
  const int hasil = siap_ ? 1 : 0;
  if (siap_ && tujuan.size() >= gambar_.size()) {
    std::memcpy(tujuan.data(), gambar_.data(), gambar_.size());
  }
  // siap_ is cleared on every take, so the same picture answers 1 only once.
  siap_ = false;
  return hasil;
}

void PlatformUji::tangkapHenti() {
  std::lock_guard l(mu_);
  jalan_ = false;
}

bool PlatformUji::tangkapUkuran(int& lebar, int& tinggi) {
  std::lock_guard l(mu_);
  if (!jalan_) return false;
  lebar = lebar_;
  tinggi = tinggi_;
  return true;
}

std::optional<std::string> PlatformUji::tangkapBerakhir() {
  std::lock_guard l(mu_);
  return berakhir_;
}

bool PlatformUji::tanyaDesktop() {
  std::lock_guard l(mu_);
  return tanyaDesktop_;
}

std::string PlatformUji::pesanIzin() {
  std::lock_guard l(mu_);
  return pesanIzin_;
}

bool PlatformUji::papanTersedia() {
  std::lock_guard l(mu_);
  return papanTersedia_;
}

void PlatformUji::ubahUkuran(int lebar, int tinggi) {
  std::lock_guard l(mu_);
  lebar_ = lebar;
  tinggi_ = tinggi;
  // Pictures painted from now on must be the new size, and takes asking for the old size answer
  // -1.
  gambar_.assign(static_cast<std::size_t>(lebar) * static_cast<std::size_t>(tinggi) * 4, 0);
  siap_ = false;
}

void PlatformUji::akhiriTangkap(std::string sebab) {
  std::lock_guard l(mu_);
  // Takes answer -1 until the next tangkapMulai resets it.
  berakhir_ = std::move(sebab);
}

void PlatformUji::aturTanyaDesktop(bool tanya) {
  std::lock_guard l(mu_);
  tanyaDesktop_ = tanya;
}

void PlatformUji::aturPesanIzin(std::string pesan) {
  std::lock_guard l(mu_);
  pesanIzin_ = std::move(pesan);
}

void PlatformUji::aturPapanTersedia(bool ada) {
  std::lock_guard l(mu_);
  papanTersedia_ = ada;
}

void PlatformUji::kirimMouse(const MouseAsli& e) {
  std::lock_guard l(mu_);
  catatan_.emplace_back(e);
  // Waking under mu_ right after the append lets a waiter in tungguCatatan see the new log size.
  adaCatatan_.notify_all();
}

void PlatformUji::kirimRoda(int baris) {
  std::lock_guard l(mu_);
  catatan_.emplace_back(baris);
  adaCatatan_.notify_all();
}

void PlatformUji::kirimKunci(const KunciAsli& e) {
  std::lock_guard l(mu_);
  catatan_.emplace_back(e);
  adaCatatan_.notify_all();
}

void PlatformUji::posisiKursor(double& x, double& y) {
  std::lock_guard l(mu_);
  x = kursorX_;
  y = kursorY_;
}

bool PlatformUji::izinLayar() {
  std::lock_guard l(mu_);
  return izinLayar_;
}

bool PlatformUji::izinAkses() {
  std::lock_guard l(mu_);
  return izinAkses_;
}

// Only counted; the permission answers stay as aturIzin set them.
void PlatformUji::mintaIzin() {
  std::lock_guard l(mu_);
  ++minta_;
}

}  // namespace kavra

/*
 * Drives the main window. It merges the host agent's snapshot, its own right-hand message state
 * and the platform permission answers into one `ModelUtama`, and pushes that model after every
 * change. A typed code is checked on the calling thread, then dialing runs in a task that reports
 * back through `aturPesanKanan`. `teks_`, `ok_` and `sibuk_` are touched only under `mu_`, which
 * is released before the window side is called. The constructor registers the object as the
 * agent's listener; the destructor unregisters it before stopping its tasks.
 */
#include "ui/utama.h"

#include <algorithm>
#include <condition_variable>
#include <sstream>

#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "dasar/versi.h"
#include "penonton/penonton.h"
#include "penonton/rapi_kode.h"
#include "platform/platform.h"
#include "ui/pengaturan_ui.h"

namespace kavra {
namespace {

constexpr const char* kSalahPanjang = "ID partner harus 6 angka.";
constexpr const char* kKodeSendiri = "Itu ID komputer ini sendiri. Ketik ID komputer partner.";
constexpr const char* kAlasanPutus = "Diputus oleh pengguna komputer itu";

// Takes the third whitespace-separated word of `kVersi` and prefixes it with "v". With fewer than
// three words the result is just "v".
std::string versiPendek() {
  std::istringstream in(kVersi);
  std::string kata, ketiga;
  for (int i = 0; i < 3 && in >> kata; ++i) ketiga = i == 2 ? kata : ketiga;
  return "v" + ketiga;
}

}  // namespace

PengendaliUtama::PengendaliUtama(AgenTuan& agen, BukaLayar bukaLayar)
    : agen_(agen), bukaLayar_(std::move(bukaLayar)) {
  agen_.aturPendengar(this);
}

PengendaliUtama::~PengendaliUtama() {
  // Unregistering first means the agent holds no pointer to this object while its tasks are being
  // stopped and joined.
  agen_.aturPendengar(nullptr);
  tugas_.henti();
}

ModelUtama PengendaliUtama::model() const {
  ModelUtama m;
  const CuplikanTuan t = agen_.cuplikan();
  m.status = t.status;
  m.pesan = t.pesan;
  m.kode = t.kode;
  m.izinNama = t.izinNama;
  m.izinPeriksa = t.izinPeriksa;
  m.izinPeringatan = t.izinPeringatan;
  m.remoteNama = t.remoteNama;
  // Whole seconds left, rounded half up and never negative; an unset deadline is long past.
  const double sisa = std::chrono::duration<double>(t.izinBatas - Jam::now()).count();
  // The cast truncates toward zero, so adding 0.5 rounds half up. For example, 59.6 s becomes 60.1
  // and then 60, and 0.4 s becomes 0. Negative values such as −5 s are clamped to 0, and the upper
  // bound of 1<<30 keeps the cast to `int` in range.
  const auto bulat = static_cast<long long>(sisa + 0.5);
  m.izinSisa = static_cast<int>(std::clamp<long long>(bulat, 0, 1 << 30));
  {
    std::lock_guard g(mu_);
    m.pesanKanan = teks_;
    m.pesanKananOK = ok_ ? 1 : 0;
    m.sibuk = sibuk_ ? 1 : 0;
  }
  m.versi = versiPendek();
  m.izinLayar = kv_izin_layar() ? 1 : 0;
  m.izinAkses = kv_izin_akses() ? 1 : 0;
  m.izinPesan = kv_pesan_izin();
  return m;
}

void PengendaliUtama::kirim() const { kv_utama_ubah(model()); }

void PengendaliUtama::aturPesanKanan(const std::string& teks, bool ok, bool sibuk) {
  {
    std::lock_guard g(mu_);
    teks_ = teks;
    ok_ = ok;
    sibuk_ = sibuk;
  }
  kirim();
}

void PengendaliUtama::tuanBerubah() { kirim(); }

void PengendaliUtama::mintaPerhatian(bool depan) { kv_utama_depan(depan ? 1 : 0); }

// The connect flow's task: dial, then open the window or show the error.
void PengendaliUtama::sambung(const std::string& kode, std::stop_token henti) {
  auto p = sambungPenonton(kode, pengaturanUI().penonton, henti);
  // On failure the error is logged and shown in red with busy cleared, so a new attempt can start.
  if (!p) {
    catatf("penonton: gagal tersambung ke %s: %s", kode, p.error().teks);
    aturPesanKanan(p.error().teks, false, false);
    return;
  }
  // Success also clears busy, but the message stays green while the partner decides.
  aturPesanKanan("Tersambung. Menunggu izin dari " + (*p)->nama() + "…", true, false);
  // When no `bukaLayar_` was given, the connected session is simply dropped at the end of this
  // scope.
  if (bukaLayar_) bukaLayar_(std::move(*p));
}

void PengendaliUtama::siap() {
  kirim();
  // The code is read once, here. The task calls `hubungkan` only if the sleep ran its full length
  // without being stopped.
  const std::string kode = env("REMOTE_KAVRA_UJI_HUBUNG");
  if (kode.empty()) return;
  const auto tunda = pengaturanUI().tundaUjiHubung;
  tugas_.mulai([this, kode, tunda](std::stop_token henti) {
    if (tidur(henti, tunda)) hubungkan(kode);
  });
}

void PengendaliUtama::tik() { kirim(); }

void PengendaliUtama::hapusPesanKanan() {
  bool hapus = false;
  {
    std::lock_guard g(mu_);
    // A busy message is kept so the connecting text survives typing. When nothing is cleared, no
    // push is made.
    if (!teks_.empty() && !sibuk_) {
      teks_.clear();
      hapus = true;
    }
  }
  if (hapus) kirim();
}

void PengendaliUtama::jawabIzin(bool izinkan) {
  // The agent calls may block, so they run as tasks and the UI thread returns at once.
  tugas_.mulai([this, izinkan] { agen_.jawabIzin(izinkan); });
}

void PengendaliUtama::putuskan() {
  tugas_.mulai([this] { agen_.hentiSemua(kAlasanPutus); });
}

void PengendaliUtama::salinID() { kv_salin_teks(agen_.cuplikan().kode); }

void PengendaliUtama::keluar() {
  // The settings are copied now, so the task uses the values that were in effect when the window
  // closed.
  const PengaturanUI atur = pengaturanUI();
  tugas_.mulai([this, atur](std::stop_token henti) {
    catat("ui: jendela utama ditutup, keluar");
    agen_.hentiSemua(kAlasanDitutup);
    // The pause lets the notices reach the viewers; a stop means the end is under way anyway.
    if (tidur(henti, atur.tundaKeluar) && atur.keluar) atur.keluar();
  });
}

void PengendaliUtama::hubungkan(const std::string& teks) {
  {
    std::lock_guard g(mu_);
    // This early check keeps validation messages from overwriting a connecting text. The second
    // check under the lock below is the one that decides.
    if (sibuk_) return;
  }
  const std::string kode = rapiKode(teks);
  if (kode.size() != 6) {
    aturPesanKanan(kSalahPanjang, false, false);
    return;
  }
  const std::string sendiri = agen_.cuplikan().kode;
  // The comparison is made only when this computer's code has 6 characters, so an empty own code
  // never matches.
  if (sendiri.size() == 6 && sendiri == kode) {
    aturPesanKanan(kKodeSendiri, false, false);
    return;
  }
  {
    // Marks the attempt busy in the same step that checks no other one started meanwhile.
    std::lock_guard g(mu_);
    if (sibuk_) return;
    // For example, the code "123456" shows as "Menghubungkan ke 123 456…".
    teks_ = "Menghubungkan ke " + kode.substr(0, 3) + " " + kode.substr(3) + "…";
    ok_ = true;
    sibuk_ = true;
  }
  // The push and the task launch happen outside the lock.
  kirim();
  tugas_.mulai([this, kode](std::stop_token henti) { sambung(kode, henti); });
}

void PengendaliUtama::tungguTugas() { tugas_.tunggu(); }

}  // namespace kavra

#include "ui/utama.h"

#include <algorithm>
#include <mutex>
#include <sstream>
#include <thread>

#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "dasar/versi.h"
#include "penonton/penonton.h"
#include "penonton/rapi_kode.h"
#include "platform/platform.h"
#include "tuan/izin.h"
#include "tuan/sesi_remote.h"
#include "tuan/tampilan_tuan.h"
#include "ui/layar.h"
#include "ui/pengaturan_ui.h"
#include "ui/tugas_ui.h"

namespace kavra {
namespace {

constexpr const char* kSalahPanjang = "ID partner harus 6 angka.";
constexpr const char* kKodeSendiri = "Itu ID komputer ini sendiri. Ketik ID komputer partner.";
constexpr const char* kAlasanPutus = "Diputus oleh pengguna komputer itu";
constexpr const char* kAlasanKeluar = "Vevize Kavra ditutup di komputer itu";

// The connect message state, behind the connect message lock.
struct PesanKanan {
  std::mutex mu;
  std::string teks;
  bool ok = false;
  bool sibuk = false;
};
PesanKanan& pesanKanan() {
  static PesanKanan p;
  return p;
}

TugasUI& tugas() {
  static auto* t = new TugasUI;  // outlives the tasks still running when the process ends
  return *t;
}

std::string versiPendek() {
  std::istringstream in(kVersi);
  std::string kata, ketiga;
  for (int i = 0; i < 3 && in >> kata; ++i) ketiga = i == 2 ? kata : ketiga;
  return "v" + ketiga;
}

// The connect flow's task: dial, then open the window or show the error.
void hubungkan(const std::string& kode) {
  auto p = sambungPenonton(kode, pengaturanUI().penonton);
  if (!p) {
    catatf("penonton: gagal tersambung ke %s: %s", kode, p.error().teks);
    aturPesanKanan(p.error().teks, false, false);
    return;
  }
  aturPesanKanan("Tersambung. Menunggu izin dari " + (*p)->nama() + "…", true, false);
  bukaLayar(std::move(*p));
}

}  // namespace

ModelUtama modelUtama() {
  ModelUtama m;
  const CuplikanTuan t = cuplikanTuan();
  m.status = t.status;
  m.pesan = t.pesan;
  m.kode = t.kode;
  m.izinNama = t.izinNama;
  m.izinPeriksa = t.izinPeriksa;
  m.izinPeringatan = t.izinPeringatan;
  m.remoteNama = t.remoteNama;
  // Whole seconds left, rounded half up and never negative; an unset deadline is long past.
  const double sisa = std::chrono::duration<double>(t.izinBatas - Jam::now()).count();
  const auto bulat = static_cast<long long>(sisa + 0.5);
  m.izinSisa = static_cast<int>(std::clamp<long long>(bulat, 0, 1 << 30));
  {
    PesanKanan& k = pesanKanan();
    std::lock_guard g(k.mu);
    m.pesanKanan = k.teks;
    m.pesanKananOK = k.ok ? 1 : 0;
    m.sibuk = k.sibuk ? 1 : 0;
  }
  m.versi = versiPendek();
  m.izinLayar = kv_izin_layar() ? 1 : 0;
  m.izinAkses = kv_izin_akses() ? 1 : 0;
  m.izinPesan = kv_pesan_izin();
  return m;
}

void kirimUtama() { kv_utama_ubah(modelUtama()); }

void aturPesanKanan(const std::string& teks, bool ok, bool sibuk) {
  {
    PesanKanan& k = pesanKanan();
    std::lock_guard g(k.mu);
    k.teks = teks;
    k.ok = ok;
    k.sibuk = sibuk;
  }
  kirimUtama();
}

void goSiap() {
  kirimUtama();
  const std::string kode = env("REMOTE_KAVRA_UJI_HUBUNG");
  if (kode.empty()) return;
  const auto tunda = pengaturanUI().tundaUjiHubung;
  tugas().mulai([kode, tunda] {
    std::this_thread::sleep_for(tunda);
    goHubungkan(kode);
  });
}

void goTik() { kirimUtama(); }

void goPesanKananHapus() {
  bool hapus = false;
  {
    PesanKanan& k = pesanKanan();
    std::lock_guard g(k.mu);
    if (!k.teks.empty() && !k.sibuk) {
      k.teks.clear();
      hapus = true;
    }
  }
  if (hapus) kirimUtama();
}

void goJawabIzin(int izinkan) {
  tugas().mulai([izinkan] { jawabIzin(izinkan != 0); });
}

void goPutuskan() {
  tugas().mulai([] { remoteHentiSemua(kAlasanPutus); });
}

void goSalinID() { kv_salin_teks(cuplikanTuan().kode); }

void goKeluar() {
  const PengaturanUI atur = pengaturanUI();
  tugas().mulai([atur] {
    catat("ui: jendela utama ditutup, keluar");
    remoteHentiSemua(kAlasanKeluar);
    std::this_thread::sleep_for(atur.tundaKeluar);
    atur.keluar();
  });
}

void goHubungkan(const std::string& teks) {
  {
    PesanKanan& k = pesanKanan();
    std::lock_guard g(k.mu);
    if (k.sibuk) return;
  }
  const std::string kode = rapiKode(teks);
  if (kode.size() != 6) {
    aturPesanKanan(kSalahPanjang, false, false);
    return;
  }
  const std::string sendiri = cuplikanTuan().kode;
  if (sendiri.size() == 6 && sendiri == kode) {
    aturPesanKanan(kKodeSendiri, false, false);
    return;
  }
  {
    // Marks the attempt busy in the same step that checks no other one started meanwhile.
    PesanKanan& k = pesanKanan();
    std::lock_guard g(k.mu);
    if (k.sibuk) return;
    k.teks = "Menghubungkan ke " + kode.substr(0, 3) + " " + kode.substr(3) + "…";
    k.ok = true;
    k.sibuk = true;
  }
  kirimUtama();
  tugas().mulai([kode] { hubungkan(kode); });
}

void tungguTugasUtama() { tugas().tunggu(); }

}  // namespace kavra

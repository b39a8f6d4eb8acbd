#include "tuan/agen_tuan.h"

#include <condition_variable>
#include <exception>

#include "dasar/log.h"
#include "dasar/nama.h"
#include "sambung/jaga_diam.h"
#include "tuan/sesi_remote.h"
#include "tuan/teks_tuan.h"
#include "tuan/tuan_mulai.h"

namespace kavra {

AgenTuan::AgenTuan(PengaturanTuan atur) : atur_(std::move(atur)) {}

AgenTuan::~AgenTuan() { henti(); }

void AgenTuan::aturPendengar(PendengarTuan* p) {
  std::lock_guard k(pendengarMu_);
  pendengar_ = p;
}

void AgenTuan::kabari() {
  std::lock_guard k(pendengarMu_);
  if (pendengar_) pendengar_->tuanBerubah();
}

void AgenTuan::perhatian(bool depan) {
  std::lock_guard k(pendengarMu_);
  if (pendengar_) pendengar_->mintaPerhatian(depan);
}

void AgenTuan::mulai() {
  std::lock_guard k(hentiMu_);
  if (dihentikan_ || putaran_.joinable()) return;
  putaran_ = std::jthread([this](std::stop_token st) { jalankan(st); });
}

void AgenTuan::henti() {
  std::lock_guard k(hentiMu_);
  if (dihentikan_) return;
  dihentikan_ = true;
  // The viewers are told while the relay link still carries the notices: the running sessions
  // first (a stopped task would end its session with its own reason), then the waiting tasks
  // are cut short and get a short while to send theirs (a pending request's).
  hentiSemua(kAlasanDitutup);
  tugas_.mintaHenti();
  tugas_.tungguSelesai(atur_.batasPamit);
  // The loop's end closes the link, which cuts a greeting or a blocked write short.
  if (putaran_.joinable()) {
    putaran_.request_stop();
    putaran_.join();
  }
  batalIzin();
  tugas_.tunggu();
}

void AgenTuan::mulaiTugas(std::function<void(std::stop_token)> f) { tugas_.mulai(std::move(f)); }

CuplikanTuan AgenTuan::cuplikan() const {
  std::lock_guard kunci(tampilanMu_);
  return tampilan_;
}

void AgenTuan::aturStatus(const std::string& status, const std::string& pesan) {
  {
    std::lock_guard kunci(tampilanMu_);
    tampilan_.status = status;
    tampilan_.pesan = pesan;
  }
  kabari();
}

void AgenTuan::ubahTampilan(const std::function<void(CuplikanTuan&)>& f) {
  {
    std::lock_guard kunci(tampilanMu_);
    f(tampilan_);
  }
  kabari();
}

void AgenTuan::terapkanRemoteNama(std::uint64_t versi, const std::string& nama) {
  {
    std::lock_guard kunci(tampilanMu_);
    if (versi <= versiRemote_) return;
    versiRemote_ = versi;
    tampilan_.remoteNama = nama;
  }
  kabari();
}

std::chrono::milliseconds AgenTuan::satuPutaran(std::string& kodeLama, std::stop_token henti) {
  auto info = infoKomputer();
  info["kode_lama"] = kodeLama;
  aturStatus("menyambung", "Menyambung ke server Kavra…");
  auto link = sambungTamu({"remote", "kavr"}, info, atur_.sambung, henti);
  if (!link) {
    const std::string& alasan = link.error().teks;
    catatf("tuan: %v", alasan);
    if (adalahTolak(link.error())) {
      aturStatus("gagal", teksTolak(alasan));
      return alasan.find("dimatikan") != std::string::npos ? atur_.tungguDimatikan
                                                           : atur_.tungguTolak;
    }
    aturStatus("gagal", "Belum tersambung ke server Kavra. Periksa internet. Mencoba lagi…");
    return atur_.tungguGagal;
  }

  std::string kode = teksKode(link->jawab);
  // A "siap" without a code shows none and keeps offering the last one we had.
  if (!kode.empty()) kodeLama = kode;
  {
    std::lock_guard kunci(tampilanMu_);
    tampilan_.kode = kode;
  }
  aturStatus("siap", "Tersambung ke server Kavra");
  catatf("tuan: tersambung, kode %s", kode);

  layani(*link, henti);

  link->mentah->tutup();
  hentiSemua("sambungan ke server Kavra putus");
  batalIzin();
  {
    std::lock_guard kunci(tampilanMu_);
    tampilan_.kode.clear();
  }
  aturStatus("menyambung", "Sambungan terputus, menyambung lagi…");
  return atur_.tungguPutus;
}

void AgenTuan::jalankan(std::stop_token henti) {
  std::string kodeLama;
  while (!henti.stop_requested()) {
    std::chrono::milliseconds jeda = atur_.tungguGagal;
    try {
      jeda = satuPutaran(kodeLama, henti);
    } catch (const std::exception& e) {
      // The loop must outlive any failure: log it and try again later.
      catatf("tuan: %v", e.what());
    }
    if (!tidur(henti, jeda)) break;
  }
}

Galat AgenTuan::layani(const SambunganRelay& link, std::stop_token henti) {
  auto terakhir = std::make_shared<AngkaAtom>(sekarangNano());
  std::jthread jaga = mulaiJagaDiam(link.mentah, terakhir, atur_.sambung);
  std::stop_callback tutup(henti, [&] { link.mentah->tutup(); });
  for (;;) {
    auto p = link.baca->Baca();
    if (!p) return p.error();
    terakhir->simpan(sekarangNano());
    const std::string& jenis = p->Jenis;
    if (jenis == "ping") {
      Pesan pong;
      pong.Jenis = "pong";
      abaikan(link.tulis->Tulis(pong));  // a broken link fails the next read of this loop
    } else if (jenis == "remote_mulai") {
      jabat_.daftar(p->ID, link.tulis);  // before any message of the session can be read
      mulaiTugas([this, ke = link.tulis, minta = std::move(*p)](std::stop_token st) {
        tuanMulai(*this, ke, minta, st);
      });
    } else if (jenis == "remote_ack" || jenis == "remote_opsi" || jenis == "remote_henti" ||
               jenis == "remote_input") {
      terimaRemote(std::move(*p));
    }
  }
}

}  // namespace kavra

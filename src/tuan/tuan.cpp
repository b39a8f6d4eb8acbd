#include "tuan/tuan.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include "dasar/log.h"
#include "dasar/nama.h"
#include "sambung/jaga_diam.h"
#include "tuan/izin.h"
#include "tuan/jabat_tuan.h"
#include "tuan/sesi_remote.h"
#include "tuan/tampilan_tuan.h"
#include "tuan/teks_tuan.h"
#include "tuan/tuan_mulai.h"
#include "tuan/tugas_tuan.h"

namespace kavra {
namespace {

// Waits `lama` or until `henti` is raised. Returns false when it was raised.
bool tunggu(std::stop_token henti, std::chrono::milliseconds lama) {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock kunci(mu);
  return !cv.wait_for(kunci, henti, lama, [] { return false; }) && !henti.stop_requested();
}

void aturKode(const std::string& kode) {
  auto& t = tampilanTuan();
  std::lock_guard kunci(t.mu);
  t.isi.kode = kode;
}

// One greeting attempt and, when it succeeds, the served link. Returns how long to wait before
// the next attempt.
std::chrono::milliseconds satuPutaran(std::string& kodeLama, const PengaturanTuan& atur,
                                      std::stop_token henti) {
  auto info = infoKomputer();
  info["kode_lama"] = kodeLama;
  aturTuan("menyambung", "Menyambung ke server Kavra…");
  auto link = sambungTamu({"remote", "kavr"}, info, atur.sambung);
  if (!link) {
    const std::string& alasan = link.error().teks;
    catatf("tuan: %v", alasan);
    if (adalahTolak(link.error())) {
      aturTuan("gagal", teksTolak(alasan));
      return alasan.find("dimatikan") != std::string::npos ? atur.tungguDimatikan
                                                           : atur.tungguTolak;
    }
    aturTuan("gagal", "Belum tersambung ke server Kavra. Periksa internet. Mencoba lagi…");
    return atur.tungguGagal;
  }

  std::string kode = teksKode(link->jawab);
  // A "siap" without a code shows none and keeps offering the last one we had.
  if (!kode.empty()) kodeLama = kode;
  aturKode(kode);
  aturTuan("siap", "Tersambung ke server Kavra");
  catatf("tuan: tersambung, kode %s", kode);

  layaniTuan(*link, atur, henti);

  link->mentah->tutup();
  remoteHentiSemua("sambungan ke server Kavra putus");
  batalIzin();
  aturKode("");
  aturTuan("menyambung", "Sambungan terputus, menyambung lagi…");
  return atur.tungguPutus;
}

}  // namespace

void jalankanTuan(std::stop_token henti, const PengaturanTuan& atur) {
  std::string kodeLama;
  while (!henti.stop_requested()) {
    std::chrono::milliseconds jeda = atur.tungguGagal;
    try {
      jeda = satuPutaran(kodeLama, atur, henti);
    } catch (const std::exception& e) {
      // The loop must outlive any failure: log it and try again later.
      catatf("tuan: %v", e.what());
    }
    if (!tunggu(henti, jeda)) break;
  }
  tungguTugasTuan();
}

Galat layaniTuan(const SambunganRelay& link, const PengaturanTuan& atur, std::stop_token henti) {
  auto terakhir = std::make_shared<AngkaAtom>(sekarangNano());
  std::jthread jaga = mulaiJagaDiam(link.mentah, terakhir, atur.sambung);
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
      daftarJabat(p->ID, link.tulis);  // before any message of the session can be read
      mulaiTugasTuan(
          [ke = link.tulis, minta = std::move(*p), atur] { tuanMulai(ke, minta, atur); });
    } else if (jenis == "remote_ack" || jenis == "remote_opsi" || jenis == "remote_henti" ||
               jenis == "remote_input") {
      terimaRemote(std::move(*p));
    }
  }
}

}  // namespace kavra

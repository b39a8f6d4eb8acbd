// The viewer's end of the end-to-end encryption: it offers the handshake as soon as the relay
// has joined it to the partner, finishes it on the host's answer, and from then on opens every
// session message and seals every one it sends.
#include "dasar/folder_data.h"
#include "dasar/id_aplikasi.h"
#include "dasar/log.h"
#include "penonton/penonton.h"
#include "sandi/kunci_identitas.h"
#include "sandi/saluran_sandi.h"

namespace kavra {
namespace {

constexpr const char* kGalatJabat = "jabat tangan enkripsi ujung ke ujung gagal";

}  // namespace

void Penonton::mulaiJabat() {
  if (!atur_.sandi || !s_.tulis) return tanpaSandi();
  auto kunci = kunciIdentitas();
  if (!kunci) {
    catatf("penonton: kunci identitas: %v", kunci.error().teks);
    return tanpaSandi();
  }
  auto j = JabatPenonton::mulai(*kunci, idAplikasi());
  if (!j) {
    catatf("penonton: %s: %v", kGalatJabat, j.error().teks);
    return tanpaSandi();
  }
  jabat_.emplace(std::move(*j));
  // Until the host answers, session messages are held back: it applies none before the session
  // is set up, and none may go out unsealed after the handshake.
  keSesi_.store(std::make_shared<PenulisTahan>(s_.tulis));
  Pesan p;
  p.Jenis = "remote_input";
  p.Teks = teksJabat("t", jabat_->pesan1());
  abaikan(s_.tulis->Tulis(p));  // a broken link is noticed by the message loop
}

Penonton::Saring Penonton::saringSandi(Pesan& p, std::string& teksAkhir) {
  if (p.Jenis == "ping") return Saring::Lanjut;
  if (terima_) {
    if (!jenisTerenkripsi(p.Jenis)) return Saring::Lanjut;
    // The relay ends a session with a plain reason of its own; it could as well cut the link.
    if (p.Jenis == "remote_selesai" && !p.Teks.starts_with(kAwalanSandi)) return Saring::Lanjut;
    if (auto r = bukaPesan(*terima_, p); !r) {
      akhiriSandi(r.error().teks, teksAkhir);
      return Saring::Akhir;
    }
    return Saring::Lanjut;
  }
  if (!jabat_) return Saring::Lanjut;  // a plain session
  if (p.Jenis == "remote_teks") {
    if (auto m = bacaJabat(p.Teks, "jenis")) {
      return jawabJabat(*m, teksAkhir) ? Saring::Diambil : Saring::Akhir;
    }
  }
  if (p.Jenis == "remote_selesai") return Saring::Lanjut;  // refused before any answer
  // The host speaks plainly: it does not know the handshake, or someone took the offer away.
  jabat_.reset();
  if (auto k = DaftarKenal(folderData()).cariKode(kode_)) {
    akhiriSandi(kSandiHilang, teksAkhir);
    return Saring::Akhir;
  }
  tanpaSandi();
  return Saring::Lanjut;
}

bool Penonton::jawabJabat(std::span<const std::uint8_t> m, std::string& teksAkhir) {
  auto j = jabat_->jawab(m);
  jabat_.reset();
  if (!j) {
    catatf("penonton: %s: %v", kGalatJabat, j.error().teks);
    akhiriSandi(kGalatJabat, teksAkhir);
    return false;
  }
  // The key changed when the computer behind this code, or this application ID, was known
  // with another one.
  DaftarKenal kenal(folderData());
  bool berubah = false;
  if (auto lama = kenal.cariKode(kode_))
    berubah = lama->toko != j->toko || lama->publik != j->publik;
  if (auto lama = kenal.cari(j->toko)) berubah = berubah || lama->publik != j->publik;

  Pesan p;
  p.Jenis = "remote_input";
  p.Teks = teksJabat("t", j->pesan3);
  abaikan(s_.tulis->Tulis(p));  // a broken link is noticed by the message loop
  terima_.emplace(std::move(j->terima));
  keSesi_.store(std::make_shared<PenulisSandi>(s_.tulis, std::move(j->kirim)));
  partnerBaru_ = Kenalan{.toko = j->toko, .publik = j->publik, .nama = nama_, .kode = kode_};
  catatf("penonton: terenkripsi ujung ke ujung, kode pemeriksa %s", j->periksa);
  if (berubah) catatf("penonton: peringatan: kunci %s berubah", j->toko);
  {
    std::lock_guard k(mu_);
    sandi_ = 1;
    periksa_ = j->periksa;
    kunciBerubah_ = berubah;
  }
  dengar_.ubah();
  return true;
}

void Penonton::tanpaSandi() {
  catat("penonton: sesi ini tidak terenkripsi ujung ke ujung");
  keSesi_.store(s_.tulis);
  {
    std::lock_guard k(mu_);
    sandi_ = 2;
  }
  dengar_.ubah();
}

void Penonton::akhiriSandi(const std::string& alasan, std::string& teksAkhir) {
  catatf("penonton: %s", alasan);
  Pesan p;
  p.Jenis = "remote_henti";
  if (s_.tulis) abaikan(s_.tulis->Tulis(p));
  s_.mentah->tutup();
  teksAkhir = alasan;
}

}  // namespace kavra

// The viewer's end of the end-to-end encryption: it offers the handshake as soon as the relay
// has joined it to the partner, finishes it on the host's answer, and from then on opens every
// session message and seals every one it sends.
#include "dasar/folder_data.h"
#include "dasar/id_aplikasi.h"
#include "dasar/log.h"
#include "penonton/penonton.h"
#include "sandi/kode_periksa.h"
#include "sandi/kunci_identitas.h"
#include "sandi/saluran_sandi.h"

namespace kavra {
namespace {

constexpr const char* kGalatJabat = "jabat tangan enkripsi ujung ke ujung gagal";

}  // namespace

void Penonton::mulaiJabat() {
  if (!atur_.sandi || !s.tulis) return tanpaSandi();
  auto kunci = kunciIdentitas();
  if (!kunci) {
    catatf("penonton: kunci identitas: %v", kunci.error().teks);
    return tanpaSandi();
  }
  auto j = JabatXX::pemrakarsa(*kunci, kPrologSandi);
  if (!j) {
    catatf("penonton: %s: %v", kGalatJabat, j.error().teks);
    return tanpaSandi();
  }
  // The third message's payload is fixed now and promised in the first.
  muatanAkhir_ = muatanPenonton(idAplikasi());
  auto m = j->tulis(janjiPenonton(kunci->publik, muatanAkhir_));
  if (!m) return tanpaSandi();
  jabat_.emplace(std::move(*j));
  // Until the host answers, session messages are held back: it applies none before the session
  // is set up, and none may go out unsealed after the handshake.
  keSesi_.store(std::make_shared<PenulisTahan>(s.tulis));
  Pesan p;
  p.Jenis = "remote_input";
  p.Teks = teksJabat("t", *m);
  abaikan(s.tulis->Tulis(p));  // a broken link is noticed by the message loop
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
  if (auto k = DaftarKenal(folderData()).cariKode(kode)) {
    akhiriSandi(kSandiHilang, teksAkhir);
    return Saring::Akhir;
  }
  tanpaSandi();
  return Saring::Lanjut;
}

bool Penonton::jawabJabat(std::span<const std::uint8_t> m, std::string& teksAkhir) {
  auto muatan = jabat_->baca(m);
  std::optional<std::string> toko;
  if (muatan) toko = bacaMuatanIdentitas(*muatan);
  std::optional<std::vector<std::uint8_t>> balas;
  if (toko) {
    if (auto b = jabat_->tulis(muatanAkhir_); b && jabat_->selesai()) {
      balas = std::move(*b);
    }
  }
  if (!balas) {
    jabat_.reset();
    akhiriSandi(kGalatJabat, teksAkhir);
    return false;
  }
  const Kunci32 publik = jabat_->publikLawan();
  // The key changed when the computer behind this code, or this application ID, was known
  // with another one.
  DaftarKenal kenal(folderData());
  bool berubah = false;
  if (auto lama = kenal.cariKode(kode)) berubah = lama->toko != *toko || lama->publik != publik;
  if (auto lama = kenal.cari(*toko)) berubah = berubah || lama->publik != publik;

  Pesan p;
  p.Jenis = "remote_input";
  p.Teks = teksJabat("t", *balas);
  abaikan(s.tulis->Tulis(p));  // a broken link is noticed by the message loop
  auto [kirim, buka] = jabat_->pisah();
  const std::string kodeP = kodePeriksa(jabat_->hash());
  jabat_.reset();
  terima_.emplace(std::move(buka));
  keSesi_.store(std::make_shared<PenulisSandi>(s.tulis, std::move(kirim)));
  partnerBaru_ = Kenalan{.toko = *toko, .publik = publik, .nama = nama, .kode = kode};
  catatf("penonton: terenkripsi ujung ke ujung, kode pemeriksa %s", kodeP);
  if (berubah) catatf("penonton: peringatan: kunci %s berubah", *toko);
  {
    std::lock_guard k(mu);
    sandi = 1;
    periksa = kodeP;
    kunciBerubah = berubah;
  }
  ubah();
  return true;
}

void Penonton::tanpaSandi() {
  catat("penonton: sesi ini tidak terenkripsi ujung ke ujung");
  keSesi_.store(s.tulis);
  {
    std::lock_guard k(mu);
    sandi = 2;
  }
  ubah();
}

void Penonton::akhiriSandi(const std::string& alasan, std::string& teksAkhir) {
  catatf("penonton: %s", alasan);
  Pesan p;
  p.Jenis = "remote_henti";
  if (s.tulis) abaikan(s.tulis->Tulis(p));
  s.mentah->tutup();
  teksAkhir = alasan;
}

}  // namespace kavra

// Penonton::teks: the remote's text notices.
#include "dasar/format.h"
#include "dasar/log.h"
#include "dasar/teks.h"
#include "kodek/bingkai.h"
#include "penonton/penonton.h"
#include "penonton/rapi_kode.h"
#include "platform/kejadian_tuan.h"
#include "platform/papan_teks.h"

namespace kavra {

void Penonton::teks(std::string_view isi) {
  auto t = uraiTeksRemote(isi);
  if (!t) return;
  if (teksFile(isi, t->jenis)) return;
  if (t->jenis == kJenisTambahan) {
    if (atur_.tambahan) jawabTambahan(kodeDibaca());
  } else if (t->jenis == "mutu") {
    {
      std::lock_guard k(mu_);
      mutuNama_ = t->nama;
    }
    dengar_.ubah();
  } else if (t->jenis == "papan") {
    // The host cleans and bounds what it sends; a host that does not is held to the same rules.
    std::string salinan = bersihkanTeksPapan(t->isi + t->teks);
    if (salinan.empty()) return;
    if (salinan.size() > atur_.batasTeksPapan) {
      peringatkan(susunTeks(kTeksPapanBesar, teksUkuran(salinan.size())));
      return;
    }
    catatf("penonton: teks disalin di komputer itu (%d huruf) -> clipboard komputer ini",
           jumlahKodeTitik(salinan));
    dengar_.papan(salinan);
  } else if (t->jenis == "papan_besar") {
    peringatkan(susunTeks(kTeksPapanBesar, t->ukuran ? teksUkuran(*t->ukuran) : std::string("?")));
  } else if (t->jenis == "kursor") {
    {
      std::lock_guard k(mu_);
      kursor_ = t->c;
    }
    dengar_.kursor(t->c);
  } else if (t->jenis == "peringatan") {
    catatf("penonton: peringatan dari komputer itu: %s", t->pesan);
    tampilkanPeringatan(t->pesan);
  } else if (t->jenis == "layar_daftar") {
    auto daftar = uraiDaftarMonitor(t->daftar);
    {
      std::lock_guard k(mu_);
      monitor_ = std::move(daftar);
      if (t->pilih) pilihLyr_ = *t->pilih;
    }
    dengar_.ubah();
  }
}

void Penonton::tampilkanPeringatan(const std::string& teks) {
  {
    std::lock_guard k(mu_);
    peringatan_ = teks;
    peringatanJam_ = Jam::now();
  }
  dengar_.ubah();
  ingatkanNanti();  // the notice shows for a while; refresh once it is over
}

void Penonton::peringatkan(const std::string& teks) {
  catatf("penonton: %s", teks);
  tampilkanPeringatan(teks);
}

std::uint32_t Penonton::kodeDibaca() const {
  return (1u << kKodeSalin) | (ringkasDilepas_ ? 0u : 1u << kKodeRingkas) |
         (atur_.video ? 1u << kKodeVideo : 0u);
}

void Penonton::jawabTambahan(std::uint32_t kodeBaca) {
  kanvas_.mulaiRingkas();
  kirim({{"t", kJenisTambahan}, {"x", kodeBaca}});
}

}  // namespace kavra

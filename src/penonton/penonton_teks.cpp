// Penonton::teks: the remote's text notices.
#include "dasar/log.h"
#include "dasar/teks.h"
#include "kodek/bingkai.h"
#include "penonton/penonton.h"
#include "penonton/rapi_kode.h"
#include "platform/kejadian_mac.h"

namespace kavra {

void Penonton::teks(std::string_view isi) {
  auto t = uraiTeksRemote(isi);
  if (!t) return;
  if (teksFile(isi, t->jenis)) return;
  if (t->jenis == kJenisTambahan) {
    if (atur_.tambahan && !ringkasDilepas) {
      jawabTambahan((1u << kKodeSalin) | (1u << kKodeRingkas));
    }
  } else if (t->jenis == "mutu") {
    {
      std::lock_guard k(mu);
      mutuNama = t->nama;
    }
    ubah();
  } else if (t->jenis == "papan") {
    std::string salinan = t->isi + t->teks;
    if (salinan.empty()) return;
    catatf("penonton: teks disalin di komputer itu (%d huruf) -> clipboard komputer ini",
           jumlahKodeTitik(salinan));
    papan(salinan);
  } else if (t->jenis == "kursor") {
    {
      std::lock_guard k(mu);
      kursor = t->c;
    }
    kursorUbh(t->c);
  } else if (t->jenis == "peringatan") {
    catatf("penonton: peringatan dari komputer itu: %s", t->pesan);
    {
      std::lock_guard k(mu);
      peringatan = t->pesan;
      peringatanJam = Jam::now();
    }
    ubah();
    ingatkanNanti();  // the warning shows for a while; refresh once it is over
  } else if (t->jenis == "layar_daftar") {
    auto daftar = uraiDaftarMonitor(t->daftar);
    {
      std::lock_guard k(mu);
      monitor = std::move(daftar);
      if (t->pilih) pilihLyr = *t->pilih;
    }
    ubah();
  }
}

void Penonton::jawabTambahan(std::uint32_t kodeBaca) {
  kanvas.mulaiRingkas();
  kirim({{"t", kJenisTambahan}, {"x", kodeBaca}});
}

}  // namespace kavra

/*
 * Moves messages from the local link into BersamaLayar. bacaLayar hands each message it reads to
 * tanganiPesanLayar, while suntikLayar drains the input queue on its own task. When bacaLayar
 * closes the queue and the signals, both suntikLayar and the loop's waits end.
 */
#include "layar/pembaca_layar.h"

#include "layar/teks_layar.h"
#include "platform/masukan.h"

namespace kavra {

void tanganiPesanLayar(const Pesan& p, Penulis& w, BersamaLayar& b) {
  if (p.Jenis == "ack") {
    b.sinyal.ack.taruh(Tanda{});
  } else if (p.Jenis == "opsi") {
    b.opsi.baca(p.Teks);
    b.sinyal.bangunkan();
  } else if (p.Jenis == "input") {
    auto k = uraiKejadian(p.Teks);
    if (!k) return;
    const AkibatKejadian a = golongkanKejadian(*k);
    switch (a.jenis) {
      case AkibatKejadian::Jenis::TolakFile:
        kirimPesanTuan(w, "teks", teksTolakFile(a.id));
        break;
      case AkibatKejadian::Jenis::PilihLayar:
        b.pilihLayar.store(a.layar, std::memory_order_release);
        b.sinyal.bangunkan();
        break;
      case AkibatKejadian::Jenis::Tambahan:
        // The code is stored before the count is raised, so a loop that reads the count first also
        // sees the matching code.
        b.kodeTambahan.store(a.kode, std::memory_order_release);
        b.jawabTambahan.fetch_add(1, std::memory_order_acq_rel);
        b.sinyal.bangunkan();
        break;
      case AkibatKejadian::Jenis::MintaKunci:
        b.mintaKunci.fetch_add(1, std::memory_order_acq_rel);
        b.sinyal.bangunkan();
        break;
      case AkibatKejadian::Jenis::Disuntik:
        b.masukan.taruh(std::move(*k));
        break;
      case AkibatKejadian::Jenis::Dibuang:
        break;
    }
  }
}

void bacaLayar(Pembaca& r, Penulis& w, BersamaLayar& b) {
  try {
    for (;;) {
      auto p = r.Baca();
      if (!p) break;
      tanganiPesanLayar(*p, w, b);
    }
  } catch (...) {
    // Ends the reader like a failed read; the loop then ends the service.
  }
  // These closes run after a normal end or an exception alike, which ends suntikLayar's loop and
  // wakes every wait of the service loop.
  b.masukan.tutup();
  b.sinyal.tutup();
}

void suntikLayar(BersamaLayar& b, std::chrono::nanoseconds masukanAktif) {
  try {
    while (auto k = b.masukan.ambil()) {
      suntikTerurai(*k, &b.tempelTerakhir);
      // Each injected event pushes the deadline forward. With masukanAktif at 1500 ms, input stays
      // active until 1.5e9 ns past the moment this event finished injecting.
      b.batasMasukan.simpan(sekarangNano() + masukanAktif.count());
      b.sinyal.bangunkan();
    }
  } catch (...) {
    // An injection that threw ends injecting; the reader and the loop go on.
  }
}

}  // namespace kavra

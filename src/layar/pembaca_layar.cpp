#include "layar/pembaca_layar.h"

#include "kodek/mutu.h"
#include "layar/teks_layar.h"
#include "platform/masukan.h"

namespace kavra {

void tanganiPesanLayar(const Pesan& p, Penulis& w, BersamaLayar& b,
                       std::chrono::nanoseconds masukanAktif) {
  if (p.Jenis == "ack") {
    b.sinyal.ack.taruh(Tanda{});
  } else if (p.Jenis == "opsi") {
    bacaOpsi(p.Teks);
    b.sinyal.bangunkan();
  } else if (p.Jenis == "input") {
    const AkibatKejadian a = suntikKejadian(p.Teks, &b.tempelTerakhir);
    switch (a.jenis) {
      case AkibatKejadian::Jenis::TolakFile:
        kirimPesanMac(w, "teks", teksTolakFile(a.id));
        break;
      case AkibatKejadian::Jenis::PilihLayar:
        b.pilihLayar.store(a.layar, std::memory_order_release);
        b.sinyal.bangunkan();
        break;
      case AkibatKejadian::Jenis::Disuntik:
        b.batasMasukan.simpan(sekarangNano() + masukanAktif.count());
        b.sinyal.bangunkan();
        break;
      case AkibatKejadian::Jenis::Dibuang:
        break;
    }
  }
}

void bacaLayar(Pembaca& r, Penulis& w, BersamaLayar& b, std::chrono::nanoseconds masukanAktif) {
  try {
    for (;;) {
      auto p = r.Baca();
      if (!p) break;
      tanganiPesanLayar(*p, w, b, masukanAktif);
    }
  } catch (...) {
    // Ends the reader like a failed read; the loop then ends the service.
  }
  b.sinyal.tutup();
}

}  // namespace kavra

#include "relay/statistik.h"

#include "dasar/format.h"

namespace kavra {

std::string barisStatistik(const CuplikanStatistik& k, const CuplikanStatistik& s) {
  return fmtGo(
      "statistik: tautan %d (tuan %d, penonton %d), sesi %d; sejak mulai %d tautan, %d sesi; "
      "masuk %d B (+%d), keluar %d B (+%d), bingkai dibuang %d, memori %d B",
      k.tautan, k.tuan, k.penonton, k.sesi, k.tautanTotal, k.sesiTotal, k.byteMasuk,
      k.byteMasuk - s.byteMasuk, k.byteKeluar, k.byteKeluar - s.byteKeluar, k.dibuang, k.memori);
}

}  // namespace kavra

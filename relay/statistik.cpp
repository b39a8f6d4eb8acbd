/*
 * Turns the refusal texts the relay sends back into reasons for the refusal counters, gives each
 * reason its metrics label, and builds the periodic statistics log line from two snapshots of the
 * counters.
 */
#include "relay/statistik.h"

#include "dasar/format.h"
#include "relay/salam.h"

namespace kavra {

AlasanTolak alasanTolak(const std::string& teks) {
  // The unknown-code text carries the code through a %s, so it is matched by the parts before and
  // after that placeholder instead of as a whole; whatever code sits between them still gives
  // TakDikenal.
  const std::string takDikenal(kTolakTakDikenal);
  const auto awal = takDikenal.substr(0, takDikenal.find("%s"));
  const auto akhir = takDikenal.substr(takDikenal.find("%s") + 2);
  if (teks.starts_with(awal) && teks.ends_with(akhir)) return AlasanTolak::TakDikenal;
  // Every other refusal is a fixed text and must match exactly; a text that matches none of them
  // counts as Lain.
  const std::pair<const char*, AlasanTolak> tetap[] = {
      {kTolakJenis, AlasanTolak::Jenis},         {kTolakBaca, AlasanTolak::Baca},
      {kTolakFitur, AlasanTolak::Fitur},         {kTolakKode, AlasanTolak::Kode},
      {kTolakBatasCari, AlasanTolak::BatasCari}, {kTolakPenuh, AlasanTolak::Penuh},
      {kTolakToko, AlasanTolak::Toko},           {kTolakKedua, AlasanTolak::Kedua},
      {kTolakBersama, AlasanTolak::Bersama}};
  for (auto [t, a] : tetap) {
    if (teks == t) return a;
  }
  return AlasanTolak::Lain;
}

const char* namaAlasan(AlasanTolak a) {
  switch (a) {
    case AlasanTolak::Jenis:
      return "not_greeting";
    case AlasanTolak::Baca:
      return "unreadable";
    case AlasanTolak::Fitur:
      return "unsupported_feature";
    case AlasanTolak::Kode:
      return "bad_code";
    case AlasanTolak::TakDikenal:
      return "unknown_code";
    case AlasanTolak::BatasCari:
      return "lookup_limit";
    case AlasanTolak::Penuh:
      return "full";
    case AlasanTolak::Toko:
      return "bad_app_id";
    case AlasanTolak::Kedua:
      return "second_greeting";
    case AlasanTolak::Bersama:
      return "shared_store_unavailable";
    case AlasanTolak::Lain:
      break;
  }
  return "other";
}

std::string barisStatistik(const CuplikanStatistik& k, const CuplikanStatistik& s) {
  // Only the byte counters also get a delta against the earlier snapshot; every other counter is
  // shown as it stands now.
  return susunTeks(
      "statistik: tautan %d (tuan %d, penonton %d), sesi %d; sejak mulai %d tautan, %d sesi; "
      "masuk %d B (+%d), keluar %d B (+%d), bingkai dibuang %d, memori %d B",
      k.tautan, k.tuan, k.penonton, k.sesi, k.tautanTotal, k.sesiTotal, k.byteMasuk,
      k.byteMasuk - s.byteMasuk, k.byteKeluar, k.byteKeluar - s.byteKeluar, k.dibuang, k.memori);
}

}  // namespace kavra

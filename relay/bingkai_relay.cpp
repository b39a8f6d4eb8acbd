#include "relay/bingkai_relay.h"

#include <string_view>

#include "protokol/gzip.h"

namespace kavra {

Hasil<Pesan> uraiBingkai(const BingkaiMasuk& b, std::size_t batasKembang) {
  if (b.jenis() != kBingkaiGzip) return uraiBadan(b.jenis(), b.badan);
  auto json = kembangGzip(*b.badan, batasKembang);
  if (!json) return gagal(json.error());
  return uraiJson(std::string_view(reinterpret_cast<const char*>(json->data()), json->size()));
}

BingkaiKirim teruskanUtuh(const BingkaiMasuk& b) {
  BingkaiKirim k;
  k.kepala.assign(b.prefix.begin(), b.prefix.end());
  k.badan = b.badan;
  k.n = b.badan->size();
  return k;
}

Hasil<BingkaiKirim> bingkaiPesan(const Pesan& p) {
  auto isi = bingkaiJson(p);
  if (!isi) return gagal(isi.error());
  BingkaiKirim k;
  k.kepala = std::move(*isi);
  return k;
}

Hasil<BingkaiKirim> denganId(const BingkaiMasuk& b, Pesan p, std::uint64_t id) {
  p.ID = id;
  if (b.jenis() != kBingkaiBiner) return bingkaiPesan(p);
  auto kepala = kepalaBiner(p.Jenis, id, p.Bin.size());
  if (!kepala) return gagal(kepala.error());
  BingkaiKirim k;
  k.kepala = std::move(*kepala);
  k.badan = b.badan;
  k.awal = b.badan->size() - p.Bin.size();
  k.n = p.Bin.size();
  return k;
}

}  // namespace kavra

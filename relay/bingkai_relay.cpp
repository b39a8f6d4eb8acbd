/*
 * Converts between frames read from a link and the pieces queued for sending. Decoding picks
 * binary, plain JSON or gzip from the prefix's type byte. The sending helpers share the body they
 * were read into by shared_ptr instead of copying it.
 */
#include "relay/bingkai_relay.h"

#include <string_view>

#include "protokol/gzip.h"
#include "relay/urai_json.h"

namespace kavra {

Hasil<Pesan> uraiBingkai(const BingkaiMasuk& b, std::size_t batasJson) {
  if (b.jenis() == kBingkaiBiner) {
    // Binary bodies go to uraiBadan without the batasJson bound.
    return uraiBadan(b.jenis(), b.badan, std::span<const std::uint8_t>(*b.badan));
  }
  const auto teks = [](const auto& v) {
    return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
  };
  if (b.jenis() != kBingkaiGzip) {
    // Plain JSON that is over the limit is refused before any parsing.
    if (b.badan->size() > batasJson) return gagal("json melewati batas");
    return uraiPesanRelay(teks(*b.badan));
  }
  auto json = kembangGzip(*b.badan, batasJson);
  if (!json) return gagal(json.error());
  return uraiPesanRelay(teks(*json));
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
  // The payload is taken to be the body's last p.Bin.size() bytes; for a 120-byte body and a
  // 100-byte payload, bytes 20 to 119 follow a newly built header.
  k.awal = b.badan->size() - p.Bin.size();
  k.n = p.Bin.size();
  return k;
}

}  // namespace kavra

#include "protokol/bingkai.h"

#include <cstring>

#include "protokol/gzip.h"

namespace kavra {

Hasil<std::vector<std::uint8_t>> bingkaiJson(const Pesan& p) {
  return bingkaiDariJson(kodeJson(p));
}

Hasil<std::vector<std::uint8_t>> bingkaiDariJson(std::string_view json) {
  std::span<const std::uint8_t> badan(reinterpret_cast<const std::uint8_t*>(json.data()),
                                      json.size());
  std::uint8_t jenis = kBingkaiJson;
  std::vector<std::uint8_t> kempes;
  if (json.size() > kAmbangGzip) {
    kempes = kempesGzip(badan, 1);
    if (kempes.size() < json.size()) {
      badan = kempes;
      jenis = kBingkaiGzip;
    }
  }
  if (badan.size() > kBatasBadan) return gagal("bingkai terlalu besar");
  std::vector<std::uint8_t> bingkai(kPanjangPrefix + badan.size());
  auto prefix = susunPrefix(static_cast<std::uint32_t>(badan.size()), jenis);
  std::memcpy(bingkai.data(), prefix.data(), kPanjangPrefix);
  if (!badan.empty()) std::memcpy(bingkai.data() + kPanjangPrefix, badan.data(), badan.size());
  return bingkai;
}

Hasil<std::vector<std::uint8_t>> kepalaBiner(std::string_view jenis, std::uint64_t id,
                                             std::size_t panjangPayload) {
  if (jenis.size() > 255) return gagal("nama jenis terlalu panjang");
  std::size_t panjang = jenis.size() + 9 + panjangPayload;
  if (panjangPayload > kBatasBadan || panjang > kBatasBadan) return gagal("bingkai terlalu besar");
  std::vector<std::uint8_t> kepala(jenis.size() + 14);
  auto prefix = susunPrefix(static_cast<std::uint32_t>(panjang), kBingkaiBiner);
  std::memcpy(kepala.data(), prefix.data(), kPanjangPrefix);
  kepala[5] = static_cast<std::uint8_t>(jenis.size());
  if (!jenis.empty()) std::memcpy(kepala.data() + 6, jenis.data(), jenis.size());
  for (int i = 0; i < 8; ++i) {
    kepala[6 + jenis.size() + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(id >> (56 - 8 * i));
  }
  return kepala;
}

Hasil<Pesan> uraiBadan(std::uint8_t jenisBingkai,
                       std::shared_ptr<const std::vector<std::uint8_t>> badan) {
  const std::span<const std::uint8_t> isi(*badan);
  return uraiBadan(jenisBingkai, std::move(badan), isi);
}

Hasil<Pesan> uraiBadan(std::uint8_t jenisBingkai, std::shared_ptr<const void> simpan,
                       std::span<const std::uint8_t> b) {
  if (jenisBingkai == kBingkaiBiner) {
    if (b.size() < 9 || b.size() < std::size_t{b[0]} + 9) return gagal("bingkai biner rusak");
    std::size_t n = b[0];
    Pesan p;
    p.Jenis.assign(reinterpret_cast<const char*>(b.data() + 1), n);
    for (std::size_t i = 0; i < 8; ++i) p.ID = (p.ID << 8) | b[1 + n + i];
    std::size_t awal = 9 + n;
    if (awal < b.size()) p.Bin = Bita(std::move(simpan), b.subspan(awal));
    return p;
  }
  if (jenisBingkai == kBingkaiGzip) {
    auto json = kembangGzip(b, kBatasBadan);
    if (!json) return gagal(json.error());
    return uraiJson(std::string_view(reinterpret_cast<const char*>(json->data()), json->size()));
  }
  return uraiJson(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace kavra

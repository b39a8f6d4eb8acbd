#include "relay/salam.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kavra {
namespace {

bool ada(const std::vector<std::string>& daftar, const char* kata) {
  return std::find(daftar.begin(), daftar.end(), kata) != daftar.end();
}

std::string teksDari(const nlohmann::json& o, const char* kunci) {
  auto it = o.find(kunci);
  if (it == o.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace

bool kodeSah(const std::string& kode) {
  return kode.size() == 6 &&
         std::all_of(kode.begin(), kode.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Hasil<Salam> periksaSalam(const Pesan& p) {
  if (p.Jenis != "halo_tamu") return gagal(kTolakJenis);
  bool tuan = ada(p.Fitur, "remote");
  bool penonton = ada(p.Fitur, "lihat");
  if (tuan == penonton) return gagal(kTolakFitur);
  nlohmann::json info;
  try {
    info = nlohmann::json::parse(p.Teks);
  } catch (const nlohmann::json::exception&) {
    return gagal(kTolakBaca);
  }
  if (!info.is_object()) return gagal(kTolakBaca);
  Salam s;
  s.peran = tuan ? Peran::Tuan : Peran::Penonton;
  s.toko = p.Toko;
  s.komputer = teksDari(info, "komputer");
  s.os = teksDari(info, "os");
  if (tuan) {
    s.kodeLama = teksDari(info, "kode_lama");
    return s;
  }
  s.kode = teksDari(info, "kode");
  s.opsi = teksDari(info, "opsi");
  if (!kodeSah(s.kode)) return gagal(kTolakKode);
  return s;
}

}  // namespace kavra

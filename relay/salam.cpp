/*
 * Turns a greeting message into a Salam without any I/O. The kind, exactly one role feature, the
 * application ID's length and a readable string map are checked in that order, and the first check
 * that fails picks the refusal text.
 */
#include "relay/salam.h"

#include <algorithm>
#include <unordered_map>

#include "relay/urai_json.h"

namespace kavra {
namespace {

bool ada(const std::vector<std::string>& daftar, const char* kata) {
  return std::find(daftar.begin(), daftar.end(), kata) != daftar.end();
}

using PetaTeks = std::unordered_map<std::string, std::string>;

std::string teksDari(const PetaTeks& o, const char* kunci) {
  auto it = o.find(kunci);
  return it == o.end() ? std::string() : it->second;
}

}  // namespace

bool kodeSah(const std::string& kode) {
  // The length is checked first, so an empty string or seven digits fails; only ASCII digits pass.
  return kode.size() == 6 &&
         std::all_of(kode.begin(), kode.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Hasil<Salam> periksaSalam(const Pesan& p) {
  if (p.Jenis != "halo_tamu") return gagal(kTolakJenis);
  bool tuan = ada(p.Fitur, "remote");
  bool penonton = ada(p.Fitur, "lihat");
  // A greeting that lists both features, or neither, gets the same refusal.
  if (tuan == penonton) return gagal(kTolakFitur);
  if (p.Toko.size() > kPanjangTokoMaks) return gagal(kTolakToko);
  auto peta = teksObjek(p.Teks);
  if (!peta) return gagal(kTolakBaca);
  const PetaTeks& info = *peta;
  Salam s;
  s.peran = tuan ? Peran::Tuan : Peran::Penonton;
  s.toko = p.Toko;
  s.komputer = teksDari(info, "komputer");
  s.os = teksDari(info, "os");
  if (tuan) {
    // A host returns here: kode_lama is taken as it stands and is not checked with kodeSah.
    s.kodeLama = teksDari(info, "kode_lama");
    return s;
  }
  s.kode = teksDari(info, "kode");
  s.opsi = teksDari(info, "opsi");
  // A missing "kode" reads as empty and so fails here.
  if (!kodeSah(s.kode)) return gagal(kTolakKode);
  return s;
}

}  // namespace kavra

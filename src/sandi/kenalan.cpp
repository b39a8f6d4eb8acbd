/*
 * Keeps known peers in kenalan.json as one JSON object keyed by application ID. Each entry holds a
 * hex public key with an optional name, code and time in seconds. Every call takes one
 * process-wide mutex and rereads the whole file, and ingat rewrites it with tulisGanti. periksa
 * sorts a key into Baru, Sama or Berubah against the stored one. A damaged file is moved aside as
 * .rusak and read as empty.
 */
#include "sandi/kenalan.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "dasar/folder_data.h"
#include "dasar/format.h"
#include "dasar/log.h"
#include "dasar/tulis_ganti.h"

namespace kavra {
namespace {

using json = nlohmann::json;

std::mutex muKenal;

// Whether `v` is one well-formed entry.
bool entriSah(const json& v) {
  if (!v.is_object()) return false;
  auto p = v.find("publik");
  // publik must parse as 32 bytes of hex. nama and kode may be missing but must be strings if
  // present, and kapan must be an integer if present.
  if (p == v.end() || !p->is_string() || !dariHeksa32(p->get<std::string>())) return false;
  for (const char* f : {"nama", "kode"}) {
    if (auto i = v.find(f); i != v.end() && !i->is_string()) return false;
  }
  if (auto i = v.find("kapan"); i != v.end() && !i->is_number_integer()) return false;
  return true;
}

// The whole file; a missing file is empty, a damaged one is moved aside and read as empty.
// Runs under muKenal.
json bacaDaftar(const std::filesystem::path& jalur) {
  std::ifstream f(jalur, std::ios::binary);
  if (!f) return json::object();
  std::stringstream isi;
  isi << f.rdbuf();
  f.close();
  json j = json::parse(isi.str(), nullptr, false);
  bool sah = j.is_object();
  if (sah) {
    // A single bad entry marks the whole file damaged.
    for (const auto& [toko, v] : j.items()) sah = sah && entriSah(v);
  }
  if (sah) return j;
  std::filesystem::path samping = jalur;
  samping += ".rusak";
  std::error_code ec;
  // A failed rename is ignored; the list still starts empty, and the next ingat writes over the
  // same path.
  std::filesystem::rename(jalur, samping, ec);
  catatf("daftar kenalan %s rusak, disimpan sebagai %s dan dimulai kosong", jalur.string(),
         samping.string());
  return json::object();
}

Kenalan keKenalan(const std::string& toko, const json& v) {
  Kenalan k;
  k.toko = toko;
  // bacaDaftar has already checked each entry with entriSah, so publik parses here.
  k.publik = *dariHeksa32(v.at("publik").get<std::string>());
  k.nama = v.value("nama", "");
  k.kode = v.value("kode", "");
  return k;
}

}  // namespace

DaftarKenal::DaftarKenal(std::filesystem::path folder)
    : jalur_(std::move(folder) / "kenalan.json") {}

DaftarKenal::DaftarKenal() : DaftarKenal(std::filesystem::path(folderData())) {}

StatusKenal DaftarKenal::periksa(std::string_view toko, const Kunci32& publik) const {
  auto k = cari(toko);
  if (!k) return StatusKenal::Baru;
  return k->publik == publik ? StatusKenal::Sama : StatusKenal::Berubah;
}

std::optional<Kenalan> DaftarKenal::cari(std::string_view toko) const {
  std::lock_guard kunci(muKenal);
  json j = bacaDaftar(jalur_);
  auto i = j.find(std::string(toko));
  if (i == j.end()) return std::nullopt;
  return keKenalan(i.key(), *i);
}

std::optional<Kenalan> DaftarKenal::cariKode(std::string_view kode) const {
  if (kode.empty()) return std::nullopt;
  std::lock_guard kunci(muKenal);
  json j = bacaDaftar(jalur_);
  std::optional<Kenalan> hasil;
  std::int64_t terbaru = 0;
  for (const auto& [toko, v] : j.items()) {
    if (v.value("kode", "") != kode) continue;
    std::int64_t kapan = v.value("kapan", std::int64_t{0});
    // A missing kapan counts as 0, and >= lets a later entry in iteration order win a tie: of two
    // entries at kapan 100, the second one seen is returned.
    if (!hasil || kapan >= terbaru) {
      hasil = keKenalan(toko, v);
      terbaru = kapan;
    }
  }
  return hasil;
}

Hasil<void> DaftarKenal::ingat(const Kenalan& k) {
  if (k.toko.empty()) return gagal("kenalan tanpa ID aplikasi");
  std::int64_t kapan = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  std::lock_guard kunci(muKenal);
  json j = bacaDaftar(jalur_);
  // An existing entry for the same toko is replaced whole, which also refreshes its kapan.
  j[k.toko] = {{"publik", heksa(k.publik)}, {"nama", k.nama}, {"kode", k.kode}, {"kapan", kapan}};
  std::string isi;
  try {
    // The replace handler substitutes invalid UTF-8 instead of throwing.
    isi = j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  } catch (const std::exception& e) {
    return gagal(susunTeks("daftar kenalan tidak bisa disimpan: %s", e.what()));
  }
  return tulisGanti(jalur_, isi);
}

}  // namespace kavra

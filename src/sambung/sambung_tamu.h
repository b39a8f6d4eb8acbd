#pragma once
// The relay greeting: open the relay addresses in turn, say who we are with "halo_tamu", and
// take the one answer. "siap" admits the caller; any other kind is a refusal.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <vector>

#include "protokol/pembaca.h"
#include "protokol/penulis.h"
#include "sambung/pengaturan_sambung.h"

namespace kavra {

// An established relay link. Any number of tasks write through `tulis`; one task reads through
// `baca`; every low-level read and write has the link's time limit. `mentah` is the raw TCP
// connection: its tutup() ends the link from any task.
struct SambunganRelay {
  std::shared_ptr<Penulis> tulis;
  std::shared_ptr<Pembaca> baca;
  std::shared_ptr<Koneksi> mentah;
  nlohmann::json jawab = nlohmann::json::object();  // the "siap" answer's object
};

// The error of a refused greeting: its text is the relay's reason, unchanged.
inline Galat galatTolak(std::string alasan) { return Galat(std::move(alasan), JenisGalat::Tolak); }
inline bool adalahTolak(const Galat& g) { return g.jenis == JenisGalat::Tolak; }

// The greeting frame: "halo_tamu" with the version, the application ID read now, the features
// and `info` as JSON with sorted keys.
Pesan pesanHaloTamu(const std::vector<std::string>& fitur,
                    const std::map<std::string, std::string>& info);

// Greets the relay at each address of daftarRelay() in turn. Returns the link of the first
// "siap"; a refusal (galatTolak) at once; otherwise the last address's error, or "alamat server
// kosong" for an empty list. Raising `henti` closes the connection being greeted and ends the
// attempt ("dihentikan"). Runs in the calling task; may run in several tasks at once.
Hasil<SambunganRelay> sambungTamu(const std::vector<std::string>& fitur,
                                  const std::map<std::string, std::string>& info,
                                  const PengaturanSambung& p = {}, std::stop_token henti = {});

// The same over an explicit address list.
Hasil<SambunganRelay> sambungTamuKe(const std::vector<std::string>& alamat,
                                    const std::vector<std::string>& fitur,
                                    const std::map<std::string, std::string>& info,
                                    const PengaturanSambung& p = {}, std::stop_token henti = {});

}  // namespace kavra

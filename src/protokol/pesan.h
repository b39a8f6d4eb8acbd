#pragma once
// Pesan: the one record of every link. Its JSON form has the keys in field order; every key but
// "jenis" is left out when empty.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dasar/galat.h"
#include "protokol/bita.h"

namespace kavra {

struct Pesan {
  std::string Jenis;               // "jenis": message kind, always written
  std::uint64_t ID = 0;            // "id": session ID chosen by the relay; 0 is none
  std::string Toko;                // "toko": application ID in the relay greeting
  std::string Kunci;               // "kunci": one-time token of the screen service greeting
  std::string Versi;               // "versi": version string of the greeting
  std::string Teks;                // "pesan": the main text payload
  std::vector<std::string> Fitur;  // "fitur": feature words of the greeting
  std::string Nama;                // "nama": requester's computer name
  Bita Bin;                        // "bin": binary payload (base64 inside JSON)

  bool operator==(const Pesan&) const = default;
};

// The record as a JSON object. Invalid UTF-8 in texts is replaced by U+FFFD.
std::string kodeJson(const Pesan& p);

// Decodes the first JSON value of `teks` into a fresh record; keys the record does not have are
// ignored, as are bytes after the first value. Fails on malformed JSON, a value that is not an
// object, or a key whose value has the wrong type.
Hasil<Pesan> uraiJson(std::string_view teks);

}  // namespace kavra

#pragma once
// The file command record the viewer sends inside "remote_input", and its reader. Keys the record
// does not have are ignored; a missing key reads as zero, empty or false.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dasar/galat.h"
#include "protokol/base64.h"
#include "protokol/bita.h"

namespace kavra {

struct PerintahFileTuan {
  std::string T;                  // "t": the command kind
  std::int64_t ID = 0;            // "id": transfer id
  std::string Nama;               // "nama": file name of an upload
  std::int64_t Ukuran = 0;        // "ukuran": announced upload size
  bool Tempel = false;            // "tempel": keep for pasting (true) or put on the Desktop
  bool Folder = false;            // "folder": the upload is a folder packed as ZIP, to unpack
  Bita Data;                      // "isi": one chunk, standard Base64 with padding
  std::vector<std::int64_t> IDs;  // "ids": finished uploads to paste
  std::string Path;               // "path": host path of a fetch
};

// Decodes one command from JSON text. Fails (with a short English reason for the log) on text
// that is not a JSON object, on a key of the wrong type, on a number out of range and on "isi"
// that is not strict Base64. Never throws.
Hasil<PerintahFileTuan> uraiPerintahFile(std::string_view teks);

// True for a kind the broker hands to the file service: longer than four characters and
// beginning with "file_", or exactly "folder_cek".
bool jenisPerintahFile(std::string_view t);

}  // namespace kavra

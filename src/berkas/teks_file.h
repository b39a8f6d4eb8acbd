/*
 * Holds the fixed Indonesian texts sent in file error replies and shown in notices, plus
 * teksUkuran for quoting sizes in them. Texts ending in ": " get a reason appended by the caller,
 * and the zip and quota texts are formats whose %s or %d takes a bound.
 */
#pragma once
// The error texts of file transfer, as they travel in "file_galat" or show to the viewer's user.
#include <algorithm>
#include <cstdint>
#include <string>

#include "dasar/format.h"

namespace kavra {

// A size for people: whole megabytes (at least 1) below 10 GB, whole gigabytes from there.
inline std::string teksUkuran(std::int64_t bita) {
  constexpr std::int64_t mb = std::int64_t{1} << 20;
  // From 10 GiB (10 << 30 bytes) the size is shown in whole gigabytes, rounded down: 10737418240
  // gives "10 GB", and 15 GiB plus one byte gives "15 GB".
  if (bita >= (std::int64_t{10} << 30)) return susunTeks("%d GB", bita >> 30);
  // Below that, megabytes round up and never show 0: 1 byte gives "1 MB", 1048577 gives "2 MB",
  // and 0 gives "1 MB" through the max.
  return susunTeks("%d MB", std::max<std::int64_t>(1, (bita + mb - 1) / mb));
}

// Host.
inline constexpr const char* kFileTerlaluBesar = "file terlalu besar (maks 1 GB)";
inline constexpr const char* kUkuranTidakSah = "ukuran file tidak sah";
// The caller appends the detail, as pengirim_file.cpp does with kGagalMengirim and the error's
// text.
inline constexpr const char* kGagalBuatFolder = "tidak bisa membuat folder: ";
inline constexpr const char* kGagalBuatFile = "tidak bisa membuat file: ";
inline constexpr const char* kGagalTulisFile = "gagal menulis file (disk penuh?)";
inline constexpr const char* kPotongTerlaluBesar = "potongan file terlalu besar";
inline constexpr const char* kMelebihiUkuran = "isi file melebihi ukuran yang diumumkan";
inline constexpr const char* kPotongRusak = "potongan file rusak (Base64 tidak sah)";
inline constexpr const char* kPotongKosong = "potongan file kosong";
inline constexpr const char* kKirimTakDikenal = "pengiriman file tidak dikenal";
inline constexpr const char* kTakAdaTempel = "tidak ada file untuk ditempel";
inline constexpr const char* kPerintahTakDikenal = "perintah file tidak dikenal";
inline constexpr const char* kTidakDitemukan = "file tidak ditemukan";
inline constexpr const char* kTidakBisaBuka = "tidak bisa membuka file";
inline constexpr const char* kGagalMengirim = "gagal mengirim: ";
inline constexpr const char* kGagalMengirimFolder = "gagal mengirim folder: ";
inline constexpr const char* kFolderGagalBuka = "folder tidak bisa dibuka: ";
// The host's sender returns this when a chunk acknowledgement does not arrive within the ack
// limit.
inline constexpr const char* kTidakMenjawabPeremote = "komputer peremote tidak menjawab";
inline constexpr const char* kDibatalkan = "dibatalkan";
// The host answers with this when the requested fetch path is not among what the session's
// clipboard offered.
inline constexpr const char* kTidakDitawarkan = "file itu tidak sedang dibagikan";
inline constexpr const char* kBukanFileBiasa = "bukan file biasa";
inline constexpr const char* kTerlaluBanyakTransfer = "terlalu banyak transfer sekaligus";
inline constexpr const char* kLayananSibuk = "layanan file sedang sibuk";
inline constexpr const char* kGagalSimpanFile = "gagal menyimpan file: ";
inline constexpr const char* kFileBelumTersedia =
    "kirim / ambil file belum tersedia di Vevize Kavra";

// Unpacking a ZIP, both ends (formats take the bound).
inline constexpr const char* kZipTerlaluBesar = "isi zip melebihi %s";
// This one and the next take a count through %d, while kZipTerlaluBesar takes a text through %s.
inline constexpr const char* kZipRasio = "isi zip lebih dari %d kali ukuran arsipnya";
inline constexpr const char* kZipTerlaluBanyak = "zip berisi lebih dari %d entri";

// Viewer.
inline constexpr const char* kTidakMenjawab = "komputer itu tidak menjawab";
// potong in urus_file_penonton.cpp sends this when writing a fetched chunk to the local file
// fails.
inline constexpr const char* kGagalTulisLokal = "gagal menulis (disk penuh?)";
inline constexpr const char* kGagalBuatLokal = "tidak bisa membuat file";
inline constexpr const char* kTerlaluLama = "terlalu lama";
inline constexpr const char* kGagalMembaca = "gagal membaca";
inline constexpr const char* kTidakBisaDibuka = "tidak bisa dibuka";
// potong fills this with teksUkuran of the session's fetch quota.
inline constexpr const char* kKuotaHabis = "batas unduhan sesi ini (%s) terlampaui";

}  // namespace kavra

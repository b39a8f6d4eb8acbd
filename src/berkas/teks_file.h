#pragma once
// The error texts of file transfer, as they travel in "file_galat" or show to the viewer's user.
namespace kavra {

// Host.
inline constexpr const char* kFileTerlaluBesar = "file terlalu besar (maks 1 GB)";
inline constexpr const char* kUkuranTidakSah = "ukuran file tidak sah";
inline constexpr const char* kGagalBuatFolder = "tidak bisa membuat folder: ";
inline constexpr const char* kGagalBuatFile = "tidak bisa membuat file: ";
inline constexpr const char* kGagalTulisFile = "gagal menulis file (disk penuh?)";
inline constexpr const char* kPotongTerlaluBesar = "potongan file terlalu besar";
inline constexpr const char* kMelebihiUkuran = "isi file melebihi ukuran yang diumumkan";
inline constexpr const char* kPotongRusak = "potongan file rusak (Base64 tidak sah)";
inline constexpr const char* kKirimTakDikenal = "pengiriman file tidak dikenal";
inline constexpr const char* kTakAdaTempel = "tidak ada file untuk ditempel";
inline constexpr const char* kPerintahTakDikenal = "perintah file tidak dikenal";
inline constexpr const char* kTidakDitemukan = "file tidak ditemukan";
inline constexpr const char* kTidakBisaBuka = "tidak bisa membuka file";
inline constexpr const char* kGagalMengirim = "gagal mengirim: ";
inline constexpr const char* kGagalMengirimFolder = "gagal mengirim folder: ";
inline constexpr const char* kFolderGagalBuka = "folder tidak bisa dibuka: ";
inline constexpr const char* kTidakMenjawabPeremote = "komputer peremote tidak menjawab";
inline constexpr const char* kDibatalkan = "dibatalkan";

// Viewer.
inline constexpr const char* kTidakMenjawab = "komputer itu tidak menjawab";
inline constexpr const char* kGagalTulisLokal = "gagal menulis (disk penuh?)";
inline constexpr const char* kGagalBuatLokal = "tidak bisa membuat file";
inline constexpr const char* kTerlaluLama = "terlalu lama";
inline constexpr const char* kGagalMembaca = "gagal membaca";
inline constexpr const char* kTidakBisaDibuka = "tidak bisa dibuka";

}  // namespace kavra

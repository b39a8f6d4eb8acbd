#pragma once
// The greeting a link opens with ("halo_tamu"), checked without any I/O. A failure's text is the
// refusal shown to the user.
#include <string>

#include "dasar/galat.h"
#include "protokol/pesan.h"

namespace kavra {

enum class Peran { Tuan, Penonton };

struct Salam {
  Peran peran = Peran::Tuan;
  std::string toko;      // application ID (hosts: the key of code reuse)
  std::string komputer;  // "komputer" of the info map, when it is a string
  std::string os;        // "os" of the info map, when it is a string
  std::string kodeLama;  // host: previous code, may be empty
  std::string kode;      // viewer: the partner's six-digit code
  std::string opsi;      // viewer: quality option, may be empty
};

// Texts the relay answers with. A refusal travels to the user unchanged.
inline constexpr const char* kTolakJenis = "Relay hanya menerima salam halo_tamu";
inline constexpr const char* kTolakBaca = "Salam tidak bisa dibaca oleh relay";
inline constexpr const char* kTolakFitur = "Fitur salam tidak didukung relay ini";
inline constexpr const char* kTolakKode = "Kode komputer harus enam angka";
inline constexpr const char* kTolakTakDikenal =
    "Kode %s tidak dikenal atau komputer itu sedang tidak tersambung";
inline constexpr const char* kTolakBatasCari =
    "Terlalu banyak kode salah dari alamat ini; coba lagi sebentar lagi";
inline constexpr const char* kTolakPenuh = "Relay sedang penuh; coba lagi nanti";
inline constexpr const char* kTolakToko = "ID aplikasi dalam salam tidak sah";
inline constexpr const char* kTolakKedua = "Sambungan ini sudah terdaftar di relay";
inline constexpr const char* kTolakBersama =
    "Relay sedang tidak dapat mendaftarkan komputer; coba lagi nanti";
inline constexpr const char* kTolakLewatSimpul = "Tautan antar-relay hanya membawa penonton";
inline constexpr const char* kSelesaiTuanPergi = "Komputer itu terputus dari relay";

// Longest application ID a greeting may carry; a real one is "KAVR!" and 20 hex digits.
inline constexpr std::size_t kPanjangTokoMaks = 64;

// Kind of every refusal frame the relay sends.
inline constexpr const char* kJenisTolak = "tolak";

// True for six ASCII digits.
bool kodeSah(const std::string& kode);

// Checks a greeting: kind "halo_tamu"; features "remote" (host) or "lihat" (viewer), not both;
// `pesan` a JSON object (read without building a document, nesting bounded); an application ID
// of at most kPanjangTokoMaks bytes; a viewer's "kode" six digits. Non-string values of the info
// map are ignored.
Hasil<Salam> periksaSalam(const Pesan& p);

}  // namespace kavra

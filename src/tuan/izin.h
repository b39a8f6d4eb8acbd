#pragma once
// The access request prompt: the local user allows or refuses a viewer. The host agent keeps
// the pending request (AgenTuan::tanyaIzin); one request at a time, none while a session is
// served.
#include <string>

namespace kavra {

inline constexpr const char* kIzinSibuk = "komputer itu sedang melayani remote lain";
inline constexpr const char* kIzinDitolak = "Ditolak oleh pengguna komputer itu";
inline constexpr const char* kIzinHabis = "Tidak ada jawaban dari komputer itu (60 detik)";

// How an access request ended.
enum class JawabanIzin {
  Diizinkan,     // the local user allowed it
  Sibuk,         // another request is pending or a session is served
  Ditolak,       // the local user refused it, or it was cancelled
  TanpaJawaban,  // no answer within the time limit
};

// What the prompt shows beside the requester's name about the end-to-end encryption.
struct KeteranganIzin {
  std::string periksa;        // the check string of an encrypted session; empty when none
  std::string peringatan;     // a warning (key changed, not encrypted); empty when none
  bool otomatisBoleh = true;  // false: never granted without the local user
};

// The text told to the viewer for `j`: one of the three above, or empty for Diizinkan.
std::string teksJawabanIzin(JawabanIzin j);
}  // namespace kavra

#pragma once
// The access request prompt: the local user allows or refuses a viewer. The pending request
// lives in the host display state; one request at a time, none while a session is served.
#include <chrono>
#include <cstdint>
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

// Asks the local user whether `nama` (session `id`) may watch this computer, showing `ket`.
// Blocks the calling task until the answer, a cancellation or `batas`. In test mode with
// REMOTE_KAVRA_UJI_IZIN exactly "1" it grants at once without showing anything, unless
// `ket.otomatisBoleh` is false.
[[nodiscard]] JawabanIzin tanyaIzin(const std::string& nama, std::uint64_t id,
                                    std::chrono::milliseconds batas = std::chrono::seconds(60),
                                    const KeteranganIzin& ket = {});

// The user's answer to the pending request; without one it only refreshes the UI. Any thread.
void jawabIzin(bool izinkan);

// Cancels the pending request as a denial (no log line); never waits. Any thread.
void batalIzin();

// Cancels the pending request only when it is the one for session `id`, in one step under the
// lock. Returns whether it did.
bool batalIzinUntuk(std::uint64_t id);

}  // namespace kavra

#pragma once
// The platform seam: the native operations the portable logic calls, dispatched to the backend
// installed at start. Without a backend every operation answers "nothing available": no displays,
// capture not started, no picture, no permission, an empty clipboard, and no events posted.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_asli.h"

namespace kavra {

// Installs the backend (nullptr removes it). Safe from any task; calls already running keep the
// backend they started with.
void pasangPlatform(std::shared_ptr<PlatformAsli> p);
std::shared_ptr<PlatformAsli> platformTerpasang();
// Installs the clipboard provider (the window shell owns one); nullptr removes it.
void pasangPapan(std::shared_ptr<PapanAsli> p);
// Whether a clipboard provider is installed (none without windows).
bool adaPapan();

// The installed backend's platform texts; a neutral table naming "Linux" without one.
TeksPlatform teksPlatform();

// Capture. Results: kv_daftar_monitor the number of displays (0 to 16, at most the smaller span),
// kv_tangkap_mulai 0 started / 1 no display / 2 refused / 3 output not attached, and
// kv_tangkap_ambil 1 new picture copied / 0 nothing new / -1 no picture available (also when
// `tujuan` is smaller than lebar × tinggi × 4). Capture start records the display's bounds for
// injection.
int kv_daftar_monitor(std::span<int> lebar, std::span<int> tinggi, int& utama);
int kv_tangkap_mulai(int indeks, int& lebar, int& tinggi);
int kv_tangkap_ambil(std::span<std::uint8_t> tujuan, int lebar, int tinggi);
void kv_tangkap_henti();
// The running capture's size where the backend follows resizes (false otherwise), why it ended
// for good (none while it runs), and whether the next start asks in the desktop's own dialog.
bool kv_tangkap_ukuran(int& lebar, int& tinggi);
std::optional<std::string> kv_tangkap_berakhir();
bool kv_tanya_desktop();
// The partial take and the picture notice of the installed backend (PlatformAsli).
int kv_tangkap_ambil_ubah(std::span<std::uint8_t> tujuan, int lebar, int tinggi, bool sebagian,
                          std::vector<KotakAsli>& ubah);
void kv_tangkap_pemberitahu(std::function<void()> f);

// Injection, all under one process-wide injection lock. kv_mouse kind 0 move, 1 press, any other
// release, with wire positions and buttons; kv_roda one wheel event; kv_tombol one key event for
// a wire code (returns 1 when the code is mapped, 0 when it injects nothing); kv_kursor_posisi the
// pointer relative to the captured display's origin, truncated toward zero.
void kv_mouse(int jenis, int x, int y, int tombol);
void kv_roda(int jumlah);
int kv_tombol(int kode, int lepas);
void kv_kombinasi_paksa_keluar();
void kv_kursor_posisi(int& x, int& y);

// Clipboard (PapanAsli; without a provider nothing is read and nothing can be set). The setters
// return true once the clipboard holds the content. kv_tempel and kv_tempel_file put the content
// on the clipboard and, only once it is there, pause (60 ms by default) and post the paste
// keystroke; false, with no keystroke, when the clipboard could not be set or cannot be reached
// at all (kv_papan_tersedia). They block the calling task for the set and the pause.
std::int64_t kv_papan_nomor();
std::optional<std::string> kv_papan_baca();
bool kv_papan_atur(std::string_view teks);
// File lists travel as lists, never as joined text: a path may hold any character.
std::optional<std::vector<std::filesystem::path>> kv_papan_file_baca();
bool kv_papan_file_atur(const std::vector<std::filesystem::path>& daftar);
[[nodiscard]] bool kv_tempel(std::string_view teks);
[[nodiscard]] bool kv_tempel_file(const std::vector<std::filesystem::path>& daftar);

// Permissions: 1 granted, 0 not (or no backend). kv_minta_izin returns at once.
int kv_izin_layar();
int kv_izin_akses();
void kv_minta_izin();
// The backend's permission notice for the main window ("" none), and whether the session's
// clipboard can be reached (true without a backend: the provider alone decides then).
std::string kv_pesan_izin();
bool kv_papan_tersedia();

}  // namespace kavra

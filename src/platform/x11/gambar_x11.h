#pragma once
// Grabs one rectangle of the root window as B G R A: through a MIT-SHM segment when the server
// offers it, else with plain GetImage.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <xcb/xcb.h>

#include "platform/x11/sambungan_x11.h"

namespace kavra {

// A rectangle of the root window in pixels.
struct KotakX11 {
  int x = 0, y = 0, lebar = 0, tinggi = 0;
};

// Pixels of the root visual as they arrive: 32 bits per pixel with 8-bit red, green and blue.
// Other formats are refused.
struct FormatX11 {
  bool msbDulu = false;  // server byte order is most significant byte first
};

// Whether the root visual of `layar` can be grabbed as B G R A; fills `f` when it can.
bool formatDidukung(xcb_connection_t* c, const xcb_screen_t* layar, FormatX11& f);

// Copies `piksel` pixels from the server's layout into B G R A with the fourth byte 255.
void salinKeBgra(const std::uint8_t* asal, std::uint8_t* tujuan, std::size_t piksel, FormatX11 f);

// One grabber for one rectangle on one connection; not shared between threads. The connection
// must outlive it.
class PengambilX11 {
 public:
  // Tries SHM first when `pakaiShm`; falls back to GetImage when the segment cannot be made or
  // attached (a remote server, SHM missing).
  PengambilX11(xcb_connection_t* c, xcb_window_t akar, KotakX11 kotak, FormatX11 f, bool pakaiShm);
  ~PengambilX11();
  PengambilX11(const PengambilX11&) = delete;
  PengambilX11& operator=(const PengambilX11&) = delete;

  // Grabs the rectangle into `tujuan` (lebar × tinggi × 4 bytes). False when the server refused
  // or the connection broke; `tujuan` is then undefined.
  bool ambil(std::uint8_t* tujuan);
  // Grabs the part `r` (relative to the rectangle, inside it) into the picture `tujuan` of the
  // whole rectangle (row length lebar × 4) at the same place. False as ambil.
  bool ambilBagian(const KotakX11& r, std::uint8_t* tujuan);
  bool denganShm() const { return shmAlamat_ != nullptr; }
  const KotakX11& kotak() const { return kotak_; }

 private:
  bool pasangShm();
  const std::uint8_t* minta(const KotakX11& r, void*& balasan);

  xcb_connection_t* c_;
  xcb_window_t akar_;
  KotakX11 kotak_;
  FormatX11 format_;
  std::uint32_t segmen_ = 0;
  std::uint8_t* shmAlamat_ = nullptr;
};

}  // namespace kavra

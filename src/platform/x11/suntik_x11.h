#pragma once
// Posts primitive pointer, wheel and key events with XTest. Keys go through the Linux key table
// to keysyms and the current keymap to keycodes; a keysym the keymap lacks is bound to a spare
// keycode. The modifier mask of each event is made real by pressing or releasing modifier keys
// around it, and the user's own held modifiers are restored afterwards.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <xcb/xcb.h>

#include "platform/platform_asli.h"

namespace kavra {

class SuntikX11 {
 public:
  // `c` must outlive this object. `rodaMaks` caps the clicks one wheel event posts.
  SuntikX11(xcb_connection_t* c, xcb_window_t akar, int rodaMaks);
  // Releases every key still held and gives spare keycodes back to the keymap.
  ~SuntikX11();
  SuntikX11(const SuntikX11&) = delete;
  SuntikX11& operator=(const SuntikX11&) = delete;

  // Each posts at once (flushes) without waiting for the server. Safe from any task.
  void mouse(const MouseAsli& e);
  void roda(int baris);
  void kunci(const KunciAsli& e);

 private:
  struct Cadangan {
    std::uint8_t kode = 0;
    std::uint32_t keysym = 0;
    std::uint64_t pakai = 0;  // use counter, for reusing the oldest
  };
  void bacaPeta();
  void periksaKejadian();
  std::uint8_t kodeUntuk(std::uint32_t keysym);
  std::uint8_t kodeCadangan(std::uint32_t keysym);
  void aturMask(std::uint64_t mask);
  void kirim(std::uint8_t jenis, std::uint8_t detail, int x = 0, int y = 0);
  void kunciModifier(const KunciAsli& e, std::uint32_t keysym);

  std::mutex mu_;
  xcb_connection_t* c_;
  xcb_window_t akar_;
  int rodaMaks_;
  std::uint8_t kodeMin_ = 8, kodeMaks_ = 255;
  int perKode_ = 0;
  std::vector<std::uint32_t> peta_;  // keysyms of each keycode, perKode_ per keycode
  std::vector<Cadangan> cadangan_;
  std::uint64_t hitungPakai_ = 0;
  // Keycodes held down for each modifier bit (Shift, Control, Alt, Super), and the bits the
  // user holds through modifier key events.
  std::array<std::vector<std::uint8_t>, 4> aktif_;
  std::uint64_t maskPengguna_ = 0;
  std::map<int, std::uint8_t> ditekan_;  // wire code of a held key -> the keycode pressed
};

}  // namespace kavra

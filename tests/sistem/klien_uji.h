#pragma once
// A plain XCB test client: one window covering the screen that draws known pixels and records
// the pointer and key events it receives.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace kavra {

struct KejadianUji {
  enum class Jenis { Gerak, Tekan, Lepas, KunciTurun, KunciNaik };
  Jenis jenis = Jenis::Gerak;
  int x = 0, y = 0;           // root position
  int tombol = 0;             // button of Tekan/Lepas
  std::uint32_t keysym = 0;   // unshifted keysym of the key, read when the event arrived
  std::uint16_t keadaan = 0;  // modifier and button state of the event
};

class KlienUji {
 public:
  explicit KlienUji(const std::string& tampilan);
  ~KlienUji();
  KlienUji(const KlienUji&) = delete;
  KlienUji& operator=(const KlienUji&) = delete;

  bool siap() const { return c_ != nullptr; }
  int lebar() const;
  int tinggi() const;

  // Draws `piksel` (0xRRGGBB each, lebar × tinggi) at (x, y) and waits until the server did.
  void gambar(int x, int y, int lebar, int tinggi, const std::vector<std::uint32_t>& piksel);
  void isi(int x, int y, int lebar, int tinggi, std::uint32_t rgb);

  // Collects events until `cocok` accepts one or `batas` passes; returns every event seen.
  std::vector<KejadianUji> tunggu(const std::function<bool(const KejadianUji&)>& cocok,
                                  std::chrono::milliseconds batas = std::chrono::seconds(5));
  // The whole screen as B G R A (fourth byte 255), read with GetImage.
  std::vector<std::uint8_t> layar();
  // Keycodes held down right now (QueryKeymap).
  std::vector<int> kunciDitahan();
  // Pointer buttons held down right now (QueryPointer), as the X button masks.
  std::uint16_t tombolDitahan();
  // Unshifted keysym of `kode` in the current keymap, and a way to unbind a keysym.
  std::uint32_t keysymDari(int kode);
  int kodeDari(std::uint32_t keysym);
  void aturKeysym(int kode, std::uint32_t keysym);
  void sinkron();

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* layar_ = nullptr;
  xcb_window_t jendela_ = 0;
  xcb_gcontext_t gc_ = 0;
};

// A client on this process's shared Xvfb; the display's name goes to `tampilan`. Null, with the
// calling test failed, when there is no display or the client cannot connect to it.
std::unique_ptr<KlienUji> bukaKlienUji(std::string& tampilan);

}  // namespace kavra

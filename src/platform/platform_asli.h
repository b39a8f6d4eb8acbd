#pragma once
// The backend side of the platform seam: what one operating system must provide. A backend only
// captures, reports and posts primitive events; every rule (clamping, click counting, the modifier
// mask, the key table, the wheel rule, the paste and force-quit sequences) lives above it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavra {

// Modifier bits of the injection mask (the wire's Ctrl arrives as Perintah).
inline constexpr std::uint64_t kModShift = 0x20000;
inline constexpr std::uint64_t kModKontrol = 0x40000;
inline constexpr std::uint64_t kModOpsi = 0x80000;
inline constexpr std::uint64_t kModPerintah = 0x100000;

// Position and size of one display in the global display space, in points.
struct BatasLayar {
  double x = 0, y = 0, lebar = 0, tinggi = 0;
};

// The displays a backend knows, in its list order; `utama` indexes the main display.
struct DaftarLayarAsli {
  std::vector<BatasLayar> layar;
  int utama = 0;
};

// Outcome of starting capture: kode 0 started, 1 no display, 2 refused or not started, 3 the
// output cannot be attached. `batas` is valid whenever `adaBatas` (also on some failures).
struct MulaiTangkapAsli {
  int kode = 1;
  bool adaBatas = false;
  BatasLayar batas;
};

// Platform mouse buttons (not the wire's numbering).
enum class TombolAsli : int { Kiri = 0, Kanan = 1, Tengah = 2 };

// One primitive pointer event at a global position. `tombol` is the pressed/released button or,
// for Seret, the held one; `klik` is the click count of presses and releases (0 for moves);
// `mask` is the modifier mask to set on the event, 0 meaning none.
struct MouseAsli {
  enum class Jenis { Gerak, Seret, Tekan, Lepas };
  Jenis jenis = Jenis::Gerak;
  double x = 0, y = 0;
  TombolAsli tombol = TombolAsli::Kiri;
  int klik = 0;
  std::uint64_t mask = 0;
};

// One primitive key event: the wire code, the host key code of the portable key table, and the
// whole modifier mask to set on the event.
struct KunciAsli {
  int kodeWire = 0;
  int kodeHost = 0;
  bool turun = true;
  std::uint64_t mask = 0;
};

// Texts that name the host's platform, one table per backend.
struct TeksPlatform {
  std::string nama;            // greeting and "layar_halo" platform text
  std::string izinLayarBelum;  // screen capture permission missing
  std::string izinAksesBelum;  // input control permission missing
  std::string tangkapGagal;    // capture start failed; one %d for the result code
  std::string fileBelum;       // a file command reached the screen service
  std::string izinDialog;      // the desktop's own consent dialog is open ("" where none exists)
  std::string papanTidakAda;   // the session's clipboard cannot be reached from here
};

// A rectangle of a captured picture, in its pixels.
struct KotakAsli {
  int x = 0, y = 0, w = 0, h = 0;
};

// A platform backend. Capture calls come from the screen service's loop task; injection calls
// come under the process-wide injection lock and must post at once without waiting; the other
// calls may come from any task.
class PlatformAsli {
 public:
  virtual ~PlatformAsli() = default;

  virtual const TeksPlatform& teks() const = 0;

  virtual DaftarLayarAsli daftarLayar() = 0;
  // Stops any running capture first. `indeks` outside the list selects the main display.
  virtual MulaiTangkapAsli tangkapMulai(int indeks) = 0;
  // 1 copied a new picture (B G R A, lebar × tinggi × 4 bytes), 0 nothing new, -1 none at all.
  virtual int tangkapAmbil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) = 0;
  // A take that may write less. With `sebagian` the destination still holds the picture of the
  // previous take and only the areas changed since then are written; without it the whole
  // picture is written now. `ubah` receives the written rectangles. Results as tangkapAmbil.
  // The default writes the whole picture whenever tangkapAmbil has a new one.
  virtual int tangkapAmbilUbah(std::span<std::uint8_t> tujuan, int lebar, int tinggi, bool sebagian,
                               std::vector<KotakAsli>& ubah) {
    (void)sebagian;
    ubah.clear();
    const int r = tangkapAmbil(tujuan, lebar, tinggi);
    if (r == 1) ubah.push_back({0, 0, lebar, tinggi});
    return r;
  }
  // `f` is called on the capture's own task each time a new picture can be taken (nullptr
  // removes it; once this returns, the old one is no longer running). The default never calls
  // it: the caller keeps polling.
  virtual void tangkapPemberitahu(std::function<void()> f) { (void)f; }
  virtual void tangkapHenti() = 0;
  // The running capture's picture size now, where the backend follows a resize of the display
  // (false: it cannot tell, and the size from the start holds).
  virtual bool tangkapUkuran(int& lebar, int& tinggi) {
    (void)lebar;
    (void)tinggi;
    return false;
  }
  // Why the running capture ended for good (the desktop ended it); none while it runs.
  virtual std::optional<std::string> tangkapBerakhir() { return std::nullopt; }
  // Whether the next capture start asks the user in the desktop's own dialog.
  virtual bool tanyaDesktop() { return false; }

  virtual void kirimMouse(const MouseAsli& e) = 0;
  virtual void kirimRoda(int baris) = 0;
  virtual void kirimKunci(const KunciAsli& e) = 0;
  // Pointer position in the global display space.
  virtual void posisiKursor(double& x, double& y) = 0;
  // The force-quit combination: one key (wire code and host code) pressed and released with
  // `mask`. The default is Escape with Perintah + Opsi.
  virtual KunciAsli kombinasiPaksaKeluar() const { return {27, 53, true, kModPerintah | kModOpsi}; }

  virtual bool izinLayar() = 0;
  virtual bool izinAkses() = 0;
  // Asks the user for the first missing permission; returns at once.
  virtual void mintaIzin() = 0;
  // What the main window's permission notice says now beyond the two permissions ("" nothing):
  // a consent dialog of the desktop that is open, a session that is view-only.
  virtual std::string pesanIzin() { return {}; }
  // Whether the session's clipboard can be read and set from here.
  virtual bool papanTersedia() { return true; }
};

// The clipboard of the user session (texts UTF-8; file lists are lists of paths, none empty).
// Any task may call it. The reads never wait for another task (a provider that lives on a UI
// thread answers from the state it last saw there), so the screen service's loop can look every
// pass.
class PapanAsli {
 public:
  virtual ~PapanAsli() = default;
  // Changes with every change of the clipboard.
  virtual std::int64_t nomor() = 0;
  // The clipboard's text; none when it holds no text, or a text that the program that copied it
  // marked as secret (a password manager).
  virtual std::optional<std::string> baca() = 0;
  // Replace the clipboard's content. True once the clipboard holds it; false when it could not
  // be done within the provider's time limit, and then it is not done later either.
  virtual bool atur(const std::string& teks) = 0;
  virtual std::optional<std::vector<std::filesystem::path>> fileBaca() = 0;
  virtual bool fileAtur(const std::vector<std::filesystem::path>& daftar) = 0;
};

}  // namespace kavra

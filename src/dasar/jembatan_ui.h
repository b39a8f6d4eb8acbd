#pragma once
// The UI seam: the one contract between the logic and the windows.
//
// The logic hands the windows snapshot values (the main view model, a viewer window's
// information and new picture pixels) and calls the native view operations through the
// installed JembatanUI. The window shell installs its implementation at start; tests install a
// recording fake; without windows the default does nothing, so the logic runs unchanged.
//
// Every operation may be called from any thread and never waits for the UI thread: the
// implementation copies its arguments before returning and applies them on the UI thread later,
// in call order. Operations for a window that does not exist (yet, or any more) do nothing.
//
// The other direction, the windows calling the logic, goes through the controllers' operations
// (ui/utama.h, ui/layar.h), always on the UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavra {

// The main view model: the twelve values pushed to the main window, in this order.
struct ModelUtama {
  std::string status = "menyambung";                  // "menyambung", "siap" or "gagal"
  std::string pesan = "Menyambung ke server Kavra…";  // footer status line
  std::string kode;            // this computer's code, raw digits; may be empty
  std::string izinNama;        // pending requester; empty when none
  int izinSisa = 0;            // whole seconds left to answer, never negative
  std::string izinPeriksa;     // the request's end-to-end check string ("123 456"); may be empty
  std::string izinPeringatan;  // the request's encryption warning; empty when none
  std::string remoteNama;      // who controls this computer; empty when nobody
  int izinLayar = 0;           // screen capture permission granted (1)
  int izinAkses = 0;           // input control permission granted (1)
  std::string izinPesan;       // the platform's own permission notice; empty when none
  std::string pesanKanan;      // right-hand message; empty when none
  int pesanKananOK = 0;        // the right-hand message is not an error (1)
  int sibuk = 0;               // a connect attempt is under way (1)
  std::string versi;           // "v" + version number
  bool operator==(const ModelUtama&) const = default;
};

// A rectangle of picture pixels.
struct KotakPiksel {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const KotakPiksel&) const = default;
};

// New pixels for a viewer window's picture. `kotak` lists the rectangles that changed since the
// pixels handed over before (inside lebar × tinggi, not overlapping each other), and `piksel`
// holds their pixels one rectangle after another, each row by row (B G R A, w × 4 bytes a row;
// the fourth byte means nothing). `penuh`: the one rectangle is the whole picture and replaces
// whatever the view held (first picture, new size). Immutable once handed over.
struct GambarBaru {
  int lebar = 0, tinggi = 0;
  std::int64_t nomor = 0;  // the session's picture number
  bool penuh = false;
  std::vector<KotakPiksel> kotak;
  std::vector<std::uint8_t> piksel;
};

// What a viewer window's toolbar and middle text show.
struct InfoLayar {
  std::string info;        // the information line
  int status = 0;          // 0 waiting, 1 live, 2 ended
  std::string mutu;        // quality option in force ("otomatis", "tetap:2", ...)
  std::string mutuLabel;   // quality label; empty means "Otomatis"
  int nMon = 0;            // number of remote monitors
  std::string teksTengah;  // middle text
  // The end-to-end line under the middle text while waiting: the check string to compare, or
  // a warning (`sandiAwas`); empty while the handshake runs.
  std::string teksSandi;
  bool sandiAwas = false;
  bool tanyaFile = false;  // copied files wait for the user's "Ambil" click
  bool operator==(const InfoLayar&) const = default;
};

// One item of a viewer window's monitor menu.
struct PilihanMonitor {
  std::string label;     // "Monitor 1  1920×1080 (utama)", "Semua monitor"
  int nomor = 0;         // the remote monitor's number; -1 all of them
  bool dipilih = false;  // the item shown checked
  bool operator==(const PilihanMonitor&) const = default;
};

// The native side of the windows. Every method is optional: the base does nothing.
class JembatanUI {
 public:
  virtual ~JembatanUI() = default;

  // Main window. utamaUbah: apply the model; utamaDepan(1): raise the main window above the
  // others and ask for attention, 0: back to its normal level; salinTeks: the text on the
  // system clipboard.
  virtual void utamaUbah(const ModelUtama&) {}
  virtual void utamaDepan(int) {}
  virtual void salinTeks(const std::string&) {}

  // Viewer windows, by window number. layarBuka: create and show; layarBingkai: new pixels;
  // layarInfo: toolbar and middle text; layarMonitor: the monitor menu's items; layarKursor: the
  // remote pointer shape's name; layarTutup: close and forget the window without asking anything.
  virtual void layarBuka(int, const std::string&) {}
  virtual void layarBingkai(int, std::shared_ptr<const GambarBaru>) {}
  virtual void layarInfo(int, const InfoLayar&) {}
  virtual void layarMonitor(int, const std::vector<PilihanMonitor>&) {}
  virtual void layarKursor(int, const std::string&) {}
  virtual void layarTutup(int) {}
};

// Installs the window side (nullptr restores the one that does nothing). Any thread; calls
// already running keep the implementation they started with.
void pasangJembatanUI(std::shared_ptr<JembatanUI> j);
// The installed window side; never null.
std::shared_ptr<JembatanUI> jembatanUI();

// The native operations under their own names, each forwarding to the installed side.
void kv_utama_ubah(const ModelUtama& m);
void kv_utama_depan(int depan);
void kv_salin_teks(std::string_view teks);
void kv_layar_buka(int n, std::string_view judul);
void kv_layar_bingkai(int n, std::shared_ptr<const GambarBaru> g);
void kv_layar_info(int n, const InfoLayar& info);
void kv_layar_monitor(int n, const std::vector<PilihanMonitor>& menu);
void kv_layar_kursor(int n, std::string_view nama);
void kv_layar_tutup(int n);

}  // namespace kavra

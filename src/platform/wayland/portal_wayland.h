#pragma once
// A remote-control session with the desktop portal (RemoteDesktop together with ScreenCast) on
// the session bus, through QtDBus. The portal's own dialog is the desktop's consent: starting a
// session blocks until the user answered it. Each session has its own bus connection and its own
// thread that receives the portal's signals; a QCoreApplication must exist while one runs (the
// program's or a test's; its loop need not run).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dasar/galat.h"

namespace kavra {

struct PengaturanPortal {
  std::chrono::milliseconds batasPanggil{10000};  // one call's answer
  std::chrono::milliseconds batasDialog{180000};  // the user's answer in the desktop's dialog
  // Where the grant's restore token is kept (RemoteDesktop 2 and later); empty: none kept.
  std::filesystem::path berkasToken;
  bool kendali = true;  // ask for keyboard and pointer besides the screen
};

// What the portal offers; zeros where an interface is missing.
struct VersiPortal {
  unsigned screenCast = 0;
  unsigned remoteDesktop = 0;
  unsigned modeKursor = 0;      // AvailableCursorModes: 1 hidden, 2 embedded, 4 metadata
  unsigned jenisPerangkat = 0;  // AvailableDeviceTypes: 1 keyboard, 2 pointer
};

// One stream of the session: a monitor. Position and size are in the compositor's logical
// coordinates, which set the range of absolute pointer motion on that stream.
struct AliranPortal {
  std::uint32_t node = 0;
  bool adaPosisi = false;
  int x = 0, y = 0;
  bool adaUkuran = false;
  int lebar = 0, tinggi = 0;
};

// The session bus address: DBUS_SESSION_BUS_ADDRESS, else the runtime folder's "bus" socket;
// empty when neither exists.
std::string alamatBusSesi();

// Reads the portal's interface versions: zeros when the bus answers without a portal; none when
// it could not be asked (no Qt application yet, no session bus).
std::optional<VersiPortal> bacaVersiPortal(std::chrono::milliseconds batas);

class SesiPortal {
 public:
  // CreateSession, SelectDevices (keyboard and pointer, when asked), SelectSources (every
  // monitor, the cursor as metadata where offered), Start. Fails with jenis Tolak and a text for
  // the user when the user denied or cancelled the dialog, with WaktuHabis when no answer came
  // in time, and Umum when the portal is missing or failed.
  static Hasil<std::unique_ptr<SesiPortal>> mulai(const PengaturanPortal& atur);
  ~SesiPortal();  // closes the session
  SesiPortal(const SesiPortal&) = delete;
  SesiPortal& operator=(const SesiPortal&) = delete;

  const VersiPortal& versi() const;
  const std::vector<AliranPortal>& aliran() const;
  // Whether the user granted keyboard and pointer (else the session is view-only).
  bool kendali() const;
  // Whether the cursor arrives as stream metadata (else it is drawn into the picture).
  bool kursorMeta() const;

  // A new connection to the session's PipeWire (OpenPipeWireRemote); the caller owns the fd.
  Hasil<int> bukaPipeWire();

  // Input, each sent at once without waiting for an answer. Positions are logical coordinates
  // within stream `node`; buttons and keycodes are evdev codes; `langkah` positive scrolls down.
  void gerak(std::uint32_t node, double x, double y);
  void tombol(int kodeEvdev, bool tekan);
  void rodaDiskrit(int langkah);
  // A key as keysym; where the portal refuses keysyms the key goes as `kodeEvdev` from then on.
  void kunci(std::uint32_t keysym, int kodeEvdev, bool tekan);

  // Set once the desktop (or the compositor behind it) ended the session, with why.
  std::optional<std::string> tertutup() const;
  // `f` runs on the session's own thread when the desktop ends the session (nullptr removes it).
  void saatTertutup(std::function<void()> f);

  struct Isi;

 private:
  explicit SesiPortal(std::unique_ptr<Isi> isi);
  std::unique_ptr<Isi> isi_;
};

}  // namespace kavra

#pragma once
// The Linux desktop backend on Wayland sessions: the desktop portal grants the screen and the
// input (its dialog is the desktop's own consent, asked at the first capture start of a viewer's
// session), PipeWire brings the pictures and the cursor, and input goes back through the portal.
// One portal session lives from the first capture start to tangkapHenti; switching monitors
// keeps it and only changes the stream.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "dasar/galat.h"
#include "platform/platform_asli.h"
#include "platform/wayland/aliran_pipewire.h"
#include "platform/wayland/portal_wayland.h"

namespace kavra {

struct PengaturanWayland {
  PengaturanPortal portal;
  PengaturanAliranPipeWire aliran;
  int rodaMaks = 100;                          // wheel steps one wheel event may post at most
  std::chrono::milliseconds batasVersi{2000};  // reading the portal's versions
  std::chrono::milliseconds ulangVersi{5000};  // a failed read is tried again after this
  // Without a first picture this long after a stream started, the compositor is asked for one
  // (again after each further such period, at most mintaMaks times).
  std::chrono::milliseconds mintaGambarPertama{300};
  int mintaMaks = 5;
  // A stream that ends while the portal session still runs is told as such only after this
  // long: the desktop's end of the session, which also ends the stream, comes just after.
  std::chrono::milliseconds tungguSebabTutup{500};
};

// The Linux platform texts of Wayland sessions.
const TeksPlatform& teksPlatformWayland();

// Capture calls come from the screen service's loop task; injection calls from the injection
// task; the rest from any task.
class PlatformWayland final : public PlatformAsli {
 public:
  explicit PlatformWayland(PengaturanWayland atur);
  ~PlatformWayland() override;

  const TeksPlatform& teks() const override { return teksPlatformWayland(); }
  DaftarLayarAsli daftarLayar() override;
  MulaiTangkapAsli tangkapMulai(int indeks) override;
  int tangkapAmbil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) override;
  int tangkapAmbilUbah(std::span<std::uint8_t> tujuan, int lebar, int tinggi, bool sebagian,
                       std::vector<KotakAsli>& ubah) override;
  void tangkapPemberitahu(std::function<void()> f) override;
  void tangkapHenti() override;
  bool tangkapUkuran(int& lebar, int& tinggi) override;
  std::optional<std::string> tangkapBerakhir() override;
  bool tanyaDesktop() override;
  void kirimMouse(const MouseAsli& e) override;
  void kirimRoda(int baris) override;
  void kirimKunci(const KunciAsli& e) override;
  void posisiKursor(double& x, double& y) override;
  // Control+Alt+Delete.
  KunciAsli kombinasiPaksaKeluar() const override;
  bool izinLayar() override;
  bool izinAkses() override;
  // Nothing to ask ahead: the desktop's dialog comes with the first capture start.
  void mintaIzin() override {}
  std::string pesanIzin() override;
  // A program in the background may not read or set a Wayland session's clipboard, and this
  // portal version offers no clipboard of its own.
  bool papanTersedia() override { return false; }

  // For tests and benchmarks.
  std::uint64_t jumlahGambar() const;
  std::chrono::nanoseconds waktuCpuTangkap() const;

 private:
  struct Masukan;
  std::optional<VersiPortal> versi();
  std::shared_ptr<SesiPortal> sesi() const;
  std::shared_ptr<AliranPipeWire> aliran() const;
  void hentiAliran();

  PengaturanWayland atur_;
  std::unique_ptr<Masukan> masukan_;
  mutable std::mutex mu_;
  std::shared_ptr<SesiPortal> sesi_;
  std::shared_ptr<AliranPipeWire> aliran_;
  AliranPortal aliranKini_;
  std::chrono::steady_clock::time_point mulaiAliran_{};
  int diminta_ = 0;  // pictures asked for since the stream started
  BatasLayar batas_;
  bool adaBatas_ = false;
  std::function<void()> pemberitahu_;
  std::optional<std::chrono::steady_clock::time_point> aliranPutus_;  // first seen ended
  std::atomic<bool> dialog_{false};
  std::mutex muVersi_;
  VersiPortal versi_;
  std::chrono::steady_clock::time_point versiDibaca_{};
  bool adaVersi_ = false;
};

// The backend for this process's Wayland session. Fails readably when no Wayland session is
// known (neither WAYLAND_DISPLAY nor a session bus).
Hasil<std::shared_ptr<PlatformAsli>> bukaPlatformWayland(PengaturanWayland atur = {});

}  // namespace kavra

#pragma once
// The Linux desktop backend on X11: RandR monitors, capture with MIT-SHM and Damage, XTest
// injection, QueryPointer, and the Linux platform texts.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "dasar/galat.h"
#include "platform/platform_asli.h"
#include "platform/x11/sambungan_x11.h"
#include "platform/x11/suntik_x11.h"
#include "platform/x11/tangkap_x11.h"

namespace kavra {

struct PengaturanX11 {
  PengaturanTangkapX11 tangkap;
  int rodaMaks = 100;  // wheel clicks one wheel event may post at most
};

// The Linux platform texts (the table every X11 text comes from).
const TeksPlatform& teksPlatformLinux();

// Capture calls come from the screen service's loop task (one task); the other calls may come
// from any task.
class PlatformX11 final : public PlatformAsli {
 public:
  PlatformX11(TampilanX11 t, PengaturanX11 atur);
  ~PlatformX11() override;

  const TeksPlatform& teks() const override { return teksPlatformLinux(); }
  DaftarLayarAsli daftarLayar() override;
  MulaiTangkapAsli tangkapMulai(int indeks) override;
  int tangkapAmbil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) override;
  int tangkapAmbilUbah(std::span<std::uint8_t> tujuan, int lebar, int tinggi, bool sebagian,
                       std::vector<KotakAsli>& ubah) override;
  void tangkapPemberitahu(std::function<void()> f) override { tangkap_.pemberitahu(std::move(f)); }
  void tangkapHenti() override;
  void kirimMouse(const MouseAsli& e) override;
  void kirimRoda(int baris) override;
  void kirimKunci(const KunciAsli& e) override;
  void posisiKursor(double& x, double& y) override;
  // Control+Alt+Delete.
  KunciAsli kombinasiPaksaKeluar() const override;
  bool izinLayar() override;
  bool izinAkses() override;
  // Nothing to ask on X11: access is decided by who may open the display.
  void mintaIzin() override {}

  // For tests and benchmarks: the running capture's details.
  bool tangkapDenganShm() const { return tangkap_.denganShm(); }
  bool tangkapDenganDamage() const { return tangkap_.denganDamage(); }
  std::uint64_t jumlahAmbilTangkap() const { return tangkap_.jumlahAmbil(); }
  std::chrono::nanoseconds waktuCpuTangkap() const { return tangkap_.waktuCpu(); }

 private:
  TampilanX11 t_;
  PengaturanX11 atur_;
  SuntikX11 suntik_;
  TangkapX11 tangkap_;
  std::mutex mu_;  // guards batas_
  bool adaBatas_ = false;
  BatasLayar batas_;  // the display captured last, for a take without a running capture
};

// Opens the X display `tampilan` (nullptr: DISPLAY) for the backend. Fails with a readable
// text when DISPLAY is unset or the server cannot be reached; nothing is left open then.
Hasil<std::shared_ptr<PlatformAsli>> bukaPlatformX11(const char* tampilan = nullptr,
                                                     PengaturanX11 atur = {});

}  // namespace kavra

#pragma once
// A backend for fuzz targets that posts nothing: one 1280 × 720 screen and every permission
// granted.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "platform/platform.h"
#include "platform/suntik.h"

namespace kavra::fuzz {

class PlatformKosong : public PlatformAsli {
 public:
  // With `jagaBatas`, a mouse event posted outside the screen ends the process, so the fuzzer
  // reports an input that escaped the clamp.
  explicit PlatformKosong(bool jagaBatas) : jagaBatas_(jagaBatas) {}
  const TeksPlatform& teks() const override { return teks_; }
  DaftarLayarAsli daftarLayar() override { return {{{0, 0, 1280, 720}}, 0}; }
  MulaiTangkapAsli tangkapMulai(int) override { return {0, true, {0, 0, 1280, 720}}; }
  int tangkapAmbil(std::span<std::uint8_t>, int, int) override { return 0; }
  void tangkapHenti() override {}
  void kirimMouse(const MouseAsli& e) override {
    if (jagaBatas_ && (e.x < 0 || e.x > 1279 || e.y < 0 || e.y > 719)) std::abort();
  }
  void kirimRoda(int) override {}
  void kirimKunci(const KunciAsli&) override {}
  void posisiKursor(double& x, double& y) override { x = y = 0; }
  bool izinLayar() override { return true; }
  bool izinAkses() override { return true; }
  void mintaIzin() override {}

 private:
  bool jagaBatas_;
  TeksPlatform teks_{"Linux", "", "", "", ""};
};

// Installs the backend with no paste pause. With `tangkapDanJagaBatas` capture of the screen runs
// (so events map onto it) and mouse events outside it end the process. Returns true.
inline bool siapkanPlatformKosong(bool tangkapDanJagaBatas) {
  pasangPlatform(std::make_shared<PlatformKosong>(tangkapDanJagaBatas));
  PengaturanSuntik p;
  p.jedaTempel = std::chrono::microseconds(0);
  aturPengaturanSuntik(std::move(p));
  if (tangkapDanJagaBatas) {
    int w = 0, h = 0;
    kv_tangkap_mulai(0, w, h);
  }
  return true;
}

}  // namespace kavra::fuzz

#pragma once
// The empty backend as the input fuzz targets install it.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bantu/platform_kosong_uji.h"
#include "platform/platform.h"
#include "platform/suntik.h"

namespace kavra::fuzz {

class PlatformKosong : public PlatformKosongUji {
 public:
  // With `jagaBatas`, a mouse event posted outside the screen ends the process, so the fuzzer
  // reports an input that escaped the clamp.
  explicit PlatformKosong(bool jagaBatas) : jagaBatas_(jagaBatas) {}
  void kirimMouse(const MouseAsli& e) override {
    if (jagaBatas_ && (e.x < 0 || e.x > 1279 || e.y < 0 || e.y > 719)) std::abort();
  }

 private:
  bool jagaBatas_;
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

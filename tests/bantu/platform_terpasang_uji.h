#pragma once
// Test fixture: the uji backend and clipboard installed, the injection state reset, a clock the
// test moves by hand and no paste pause.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/papan_uji.h"
#include "platform/uji/platform_uji.h"

namespace kavra {

class PlatformTerpasangUji : public ::testing::Test {
 protected:
  void SetUp() override {
    pasangPlatform(uji);
    pasangPapan(papan);
    aturUlangSuntik();
    PengaturanSuntik p;
    p.jam = [this] { return jam; };
    p.jedaTempel = std::chrono::microseconds(0);
    aturPengaturanSuntik(std::move(p));
    aturBatasLayar({100, 50, 1440, 900});
  }
  void TearDown() override {
    aturPengaturanSuntik({});
    aturUlangSuntik();
    pasangPlatform(nullptr);
    pasangPapan(nullptr);
  }
  std::vector<std::string> log() const { return uji->catatanTeks(); }

  double jam = 1000;
  std::shared_ptr<PlatformUji> uji = std::make_shared<PlatformUji>();
  std::shared_ptr<PapanUji> papan = std::make_shared<PapanUji>();
};

}  // namespace kavra

/*
 * Gives platform tests a fixture whose injection clock reads the member jam on every call.
 * teksPrimitif writes each recorded primitive as one short line, so a test compares log() with a
 * list of strings. SetUp installs the backends before the injection settings; TearDown clears the
 * settings and then uninstalls the backends.
 */
#pragma once
// Test fixture: the uji backend and clipboard installed, the injection state reset, a clock the
// test moves by hand and no paste pause. Log entries read as short texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/suntik.h"
#include "platform/uji/papan_uji.h"
#include "platform/uji/platform_uji.h"

namespace kavra {

// Mouse entries give the kind, then the button (left out for a plain move), then the position with
// %g. A press or release adds k and the click count, and a nonzero mask adds it in hex. An int
// entry is a wheel step. Anything else is a key written as turun or naik, then the wire code, the
// host code and the mask.
inline std::string teksPrimitif(const PrimitifUji& p) {
  char buf[96];
  if (const auto* m = std::get_if<MouseAsli>(&p)) {
    static const char* kJenis[] = {"gerak", "seret", "tekan", "lepas"};
    static const char* kTombol[] = {"kiri", "kanan", "tengah"};
    // Both tables are indexed by the enum's integer value, so their order has to follow the
    // enum's.
    std::string s = kJenis[static_cast<int>(m->jenis)];
    if (m->jenis != MouseAsli::Jenis::Gerak) s += std::string(" ") + kTombol[int(m->tombol)];
    std::snprintf(buf, sizeof buf, " %g,%g", m->x, m->y);
    s += buf;
    if (m->jenis == MouseAsli::Jenis::Tekan || m->jenis == MouseAsli::Jenis::Lepas) {
      s += " k" + std::to_string(m->klik);
    }
    if (m->mask != 0) {
      std::snprintf(buf, sizeof buf, " m%llx", static_cast<unsigned long long>(m->mask));
      s += buf;
    }
    return s;
  }
  if (const auto* r = std::get_if<int>(&p)) return "roda " + std::to_string(*r);
  const auto& k = std::get<KunciAsli>(p);
  std::snprintf(buf, sizeof buf, "%s w%d h%d m%llx", k.turun ? "turun" : "naik", k.kodeWire,
                k.kodeHost, static_cast<unsigned long long>(k.mask));
  return buf;
}

class PlatformTes : public ::testing::Test {
 protected:
  void SetUp() override {
    pasangPlatform(uji);
    pasangPapan(papan);
    aturUlangSuntik();
    PengaturanSuntik p;
    // The lambda captures this and reads jam anew on every call, so a test moves injection time
    // just by changing jam.
    p.jam = [this] { return jam; };
    p.jedaTempel = std::chrono::microseconds(0);
    aturPengaturanSuntik(std::move(p));
    aturBatasLayar({100, 50, 1440, 900});
  }
  // Settings are cleared before the state is reset and the backends are removed, so no clock or
  // backend outlives the test.
  void TearDown() override {
    aturPengaturanSuntik({});
    aturUlangSuntik();
    pasangPlatform(nullptr);
    pasangPapan(nullptr);
  }
  std::vector<std::string> log() const {
    std::vector<std::string> v;
    for (const auto& p : uji->catatan()) v.push_back(teksPrimitif(p));
    return v;
  }

  double jam = 1000;
  std::shared_ptr<PlatformUji> uji = std::make_shared<PlatformUji>();
  std::shared_ptr<PapanUji> papan = std::make_shared<PapanUji>();
};

}  // namespace kavra

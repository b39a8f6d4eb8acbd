#include "berkas/pengaturan_berkas.h"

#include <mutex>

namespace kavra {
namespace {

std::mutex gMu;
PengaturanBerkas& gAtur() {
  static PengaturanBerkas* a = new PengaturanBerkas;  // outlives tasks still running at exit
  return *a;
}

}  // namespace

void aturPengaturanBerkas(PengaturanBerkas p) {
  std::lock_guard k(gMu);
  gAtur() = std::move(p);
}

PengaturanBerkas pengaturanBerkas() {
  std::lock_guard k(gMu);
  return gAtur();
}

}  // namespace kavra

// Transitional: the viewer-window controller for callers not yet given one. Goes once the
// application owns its controllers and hands them over.
#include <atomic>

#include "ui/layar.h"
#include "ui/utama.h"

namespace kavra {
namespace {

std::atomic<PengendaliLayar*> terpasang{nullptr};

}  // namespace

void pasangPengendaliLayar(PengendaliLayar* k) { terpasang.store(k); }

PengendaliLayar& pengendaliLayar() {
  if (PengendaliLayar* k = terpasang.load()) return *k;
  // Lives until the process ends, as the callers do.
  static auto* sendiri = new PengendaliLayar([] { aturPesanKanan("", true, false); });
  return *sendiri;
}

int bukaLayar(std::shared_ptr<Penonton> p) { return pengendaliLayar().buka(std::move(p)); }

}  // namespace kavra

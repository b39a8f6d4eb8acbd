#include "ui/pengaturan_ui.h"

#include <atomic>
#include <cstdlib>

namespace kavra {
namespace {

std::shared_ptr<const PengaturanUI> bawaan() {
  auto a = std::make_shared<PengaturanUI>();
  a->keluar = [] { std::exit(0); };
  return a;
}

std::atomic<std::shared_ptr<const PengaturanUI>> aturan{bawaan()};

}  // namespace

void aturPengaturanUI(PengaturanUI atur) {
  if (!atur.keluar) atur.keluar = [] { std::exit(0); };
  aturan.store(std::make_shared<const PengaturanUI>(std::move(atur)));
}

PengaturanUI pengaturanUI() { return *aturan.load(); }

}  // namespace kavra

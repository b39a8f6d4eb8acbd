#include "berkas/pengaturan_berkas.h"

#include <atomic>
#include <memory>

namespace kavra {
namespace {

// Replaced whole, so a reader never sees half of a change.
std::atomic<std::shared_ptr<const PengaturanBerkas>> aturan{
    std::make_shared<const PengaturanBerkas>()};

}  // namespace

void aturPengaturanBerkas(PengaturanBerkas p) {
  aturan.store(std::make_shared<const PengaturanBerkas>(std::move(p)));
}

PengaturanBerkas pengaturanBerkas() { return *aturan.load(); }

}  // namespace kavra

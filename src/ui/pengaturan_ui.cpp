/*
 * Keeps the settings behind an atomically swapped pointer to an immutable copy, so each reader
 * copies one consistent snapshot.
 */
#include "ui/pengaturan_ui.h"

#include <atomic>

namespace kavra {
namespace {

std::atomic<std::shared_ptr<const PengaturanUI>> aturan{std::make_shared<const PengaturanUI>()};

}  // namespace

void aturPengaturanUI(PengaturanUI atur) {
  aturan.store(std::make_shared<const PengaturanUI>(std::move(atur)));
}

PengaturanUI pengaturanUI() { return *aturan.load(); }

}  // namespace kavra

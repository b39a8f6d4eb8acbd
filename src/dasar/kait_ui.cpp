/*
 * Holds one replaceable callback in an atomic shared pointer. aturKaitUI swaps it, turning an
 * empty function into a no-op, and panggilKaitUI runs whichever callback is current.
 */
#include "dasar/kait_ui.h"

#include <atomic>
#include <memory>

namespace kavra {
namespace {
using Kait = std::function<void()>;
std::atomic<std::shared_ptr<const Kait>> kait{std::make_shared<const Kait>([] {})};
}  // namespace

void aturKaitUI(std::function<void()> f) {
  if (!f) f = [] {};
  kait.store(std::make_shared<const Kait>(std::move(f)));
}

void panggilKaitUI() {
  // The loaded copy keeps the function alive while it runs, even if aturKaitUI replaces it
  // concurrently.
  auto f = kait.load();
  (*f)();
}

}  // namespace kavra

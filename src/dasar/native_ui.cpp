/*
 * Holds the installed callback in an atomic shared_ptr, so any thread can replace or call it. A
 * caller's loaded copy stays alive even if the callback is replaced during the call.
 */
#include "dasar/native_ui.h"

#include <atomic>
#include <memory>

namespace kavra {
namespace {
using Depan = std::function<void(int)>;
std::atomic<std::shared_ptr<const Depan>> depan{std::make_shared<const Depan>([](int) {})};
}  // namespace

void aturUtamaDepan(std::function<void(int)> f) {
  if (!f) f = [](int) {};
  depan.store(std::make_shared<const Depan>(std::move(f)));
}

void kv_utama_depan(int naik) {
  auto f = depan.load();
  (*f)(naik);
}

}  // namespace kavra

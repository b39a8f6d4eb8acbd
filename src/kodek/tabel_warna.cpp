/*
 * Pools colour tables behind one mutex: borrowing takes the last free table or makes a new one,
 * and a loan's destructor pushes its table back for reuse.
 */
#include "kodek/tabel_warna.h"

#include <mutex>

namespace kavra {

namespace {

struct KolamTabel {
  std::mutex mu;
  std::vector<std::unique_ptr<TabelWarna>> bebas;
};

KolamTabel& kolamTabel() {
  static KolamTabel k;
  return k;
}

}  // namespace

PinjamanTabel pinjamTabelWarna() {
  auto& k = kolamTabel();
  {
    std::lock_guard lk(k.mu);
    if (!k.bebas.empty()) {
      auto t = std::move(k.bebas.back());
      k.bebas.pop_back();
      return PinjamanTabel(std::move(t));
    }
  }
  return PinjamanTabel(std::make_unique<TabelWarna>());
}

PinjamanTabel::~PinjamanTabel() {
  // A moved-from loan holds no table, so it returns nothing.
  if (!t_) return;
  auto& k = kolamTabel();
  std::lock_guard lk(k.mu);
  k.bebas.push_back(std::move(t_));
}

}  // namespace kavra

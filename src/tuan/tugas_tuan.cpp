#include "tuan/tugas_tuan.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kavra {
namespace {

struct Tugas {
  std::thread th;
  std::shared_ptr<std::atomic<bool>> selesai;
};

struct Kelompok {
  std::mutex mu;
  std::list<Tugas> daftar;
};

// Never destroyed: threads still running at process exit must not be destroyed joinable.
Kelompok& kelompok() {
  static Kelompok* k = new Kelompok;
  return *k;
}

// Removes the finished tasks from the list; the caller joins them outside the lock.
std::list<Tugas> pisahkanSelesai(Kelompok& k) {
  std::list<Tugas> selesai;
  std::lock_guard kunci(k.mu);
  for (auto it = k.daftar.begin(); it != k.daftar.end();) {
    auto lanjut = std::next(it);
    if (it->selesai->load()) selesai.splice(selesai.end(), k.daftar, it);
    it = lanjut;
  }
  return selesai;
}

}  // namespace

void mulaiTugasTuan(std::function<void()> f) {
  auto& k = kelompok();
  for (auto& t : pisahkanSelesai(k)) t.th.join();
  auto tanda = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard kunci(k.mu);
  k.daftar.push_back(Tugas{std::thread([f = std::move(f), tanda]() mutable {
                             f();
                             f = nullptr;
                             tanda->store(true);
                           }),
                           tanda});
}

void tungguTugasTuan() {
  auto& k = kelompok();
  for (;;) {
    std::list<Tugas> semua;
    {
      std::lock_guard kunci(k.mu);
      semua.swap(k.daftar);
    }
    if (semua.empty()) return;
    for (auto& t : semua) t.th.join();
  }
}

}  // namespace kavra

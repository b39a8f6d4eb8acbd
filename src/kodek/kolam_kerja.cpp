#include "kodek/kolam_kerja.h"

#include <exception>

#include "dasar/log.h"

namespace kavra {

namespace {
thread_local bool diDalamKolam = false;
}

KolamKerja::KolamKerja(unsigned jumlah) {
  if (jumlah == 0) jumlah = std::thread::hardware_concurrency();
  if (jumlah == 0) jumlah = 1;
  pekerja_.reserve(jumlah);
  for (unsigned i = 0; i < jumlah; ++i) pekerja_.emplace_back([this] { putaran(); });
}

KolamKerja::~KolamKerja() {
  {
    std::lock_guard lk(mu_);
    henti_ = true;
  }
  adaKerja_.notify_all();
  pekerja_.clear();  // joins
}

KolamKerja::Kelompok* KolamKerja::klaim(std::size_t& i) {
  return kepala_ ? klaimDari(kepala_, i) : nullptr;
}

KolamKerja::Kelompok* KolamKerja::klaimDari(Kelompok* k, std::size_t& i) {
  i = k->berikut++;
  if (k->berikut < k->n) return k;
  // Exhausted: unlink it from the queue.
  Kelompok* sebelum = nullptr;
  for (Kelompok* p = kepala_; p; sebelum = p, p = p->lanjut) {
    if (p != k) continue;
    (sebelum ? sebelum->lanjut : kepala_) = k->lanjut;
    if (ekor_ == k) ekor_ = sebelum;
    break;
  }
  return k;
}

namespace {

void jalankanSatu(void (*fn)(void*, std::size_t), void* ctx, std::size_t i) {
  try {
    fn(ctx, i);
  } catch (const std::exception& e) {
    catatf("kolam kerja: pekerjaan gagal: %s", e.what());
  } catch (...) {
    catat("kolam kerja: pekerjaan gagal");
  }
}

}  // namespace

void KolamKerja::kerjakan(Kelompok* k, std::size_t i, std::unique_lock<std::mutex>& lk) {
  lk.unlock();
  jalankanSatu(k->fn, k->ctx, i);
  lk.lock();
  if (++k->selesai == k->n) adaSelesai_.notify_all();
}

void KolamKerja::putaran() {
  diDalamKolam = true;
  std::unique_lock lk(mu_);
  for (;;) {
    adaKerja_.wait(lk, [this] { return henti_ || kepala_ != nullptr; });
    std::size_t i = 0;
    Kelompok* k = klaim(i);
    if (!k) return;  // stopping and nothing queued
    kerjakan(k, i, lk);
  }
}

void KolamKerja::jalankanMentah(std::size_t n, void (*fn)(void*, std::size_t), void* ctx) {
  if (n == 0) return;
  if (n == 1) {
    // One job runs here: waking a worker and waiting for it costs more than most jobs.
    jalankanSatu(fn, ctx, 0);
    return;
  }
  Kelompok k{fn, ctx, n};
  std::unique_lock lk(mu_);
  if (henti_) {
    // The pool is shutting down (process exit): run the jobs here.
    lk.unlock();
    for (std::size_t i = 0; i < n; ++i) fn(ctx, i);
    return;
  }
  if (ekor_) {
    ekor_->lanjut = &k;
  } else {
    kepala_ = &k;
  }
  ekor_ = &k;
  adaKerja_.notify_all();
  if (diDalamKolam) {
    // A worker waiting on its own nested jobs runs them itself, so the pool cannot starve.
    while (k.berikut < k.n) {
      std::size_t i = 0;
      kerjakan(klaimDari(&k, i), i, lk);
    }
  }
  adaSelesai_.wait(lk, [&k] { return k.selesai == k.n; });
}

KolamKerja& kolamKerja() {
  static KolamKerja kolam;
  return kolam;
}

}  // namespace kavra

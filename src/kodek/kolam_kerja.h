#pragma once
// A persistent pool of worker threads for the codec's parallel work: "run these N jobs and
// wait". No thread is started per call and a call allocates nothing.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace kavra {

class KolamKerja {
 public:
  // Starts `jumlah` workers; 0 means one per logical processor (at least one).
  explicit KolamKerja(unsigned jumlah = 0);
  ~KolamKerja();  // stops and joins the workers
  KolamKerja(const KolamKerja&) = delete;
  KolamKerja& operator=(const KolamKerja&) = delete;

  unsigned ukuran() const { return static_cast<unsigned>(pekerja_.size()); }

  // Runs f(0) .. f(n - 1) on the workers and returns when all have finished; a single job runs
  // on the calling thread. At most ukuran() jobs of one call run at once. Any thread may call, also
  // from inside a job (the caller then helps with its own jobs, so nested calls cannot deadlock). f
  // must not throw.
  template <class F>
  void jalankan(std::size_t n, F&& f) {
    using Fn = std::remove_reference_t<F>;
    jalankanMentah(
        n, [](void* c, std::size_t i) { (*static_cast<Fn*>(c))(i); },
        const_cast<void*>(static_cast<const void*>(&f)));
  }

  void jalankanMentah(std::size_t n, void (*fn)(void*, std::size_t), void* ctx);

 private:
  struct Kelompok {
    void (*fn)(void*, std::size_t);
    void* ctx;
    std::size_t n;
    std::size_t berikut = 0;
    std::size_t selesai = 0;
    Kelompok* lanjut = nullptr;
  };

  void putaran();
  // Claims the next job of the head group; the lock is held. Null when there is none.
  Kelompok* klaim(std::size_t& i);
  // Claims the next job of group k, which still has one; the lock is held.
  Kelompok* klaimDari(Kelompok* k, std::size_t& i);
  void kerjakan(Kelompok* k, std::size_t i, std::unique_lock<std::mutex>& lk);

  std::mutex mu_;
  std::condition_variable adaKerja_;
  std::condition_variable adaSelesai_;
  Kelompok* kepala_ = nullptr;
  Kelompok* ekor_ = nullptr;
  bool henti_ = false;
  std::vector<std::jthread> pekerja_;
};

// The process-wide pool with one worker per logical processor.
KolamKerja& kolamKerja();

}  // namespace kavra

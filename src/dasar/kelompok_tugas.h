#pragma once
// KelompokTugas: background tasks that belong to one owner. Each runs on a std::jthread of its
// own and gets a stop token; finished threads are joined when the next task starts, and the
// owner's destructor stops and joins every one, so no task outlives what it works on.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace kavra {

// Waits `lama` or until `henti` is raised. True when the whole time passed, false when it was
// raised (before or during the wait).
bool tidur(std::stop_token henti, std::chrono::milliseconds lama);

class KelompokTugas {
 public:
  KelompokTugas() = default;
  // henti().
  ~KelompokTugas();
  KelompokTugas(const KelompokTugas&) = delete;
  KelompokTugas& operator=(const KelompokTugas&) = delete;

  // Starts `f` on a new thread; `f` should return soon after its token is raised. After
  // mintaHenti() a task still starts (a task may start another while the group stops), with its
  // token already raised. An exception out of `f` is logged. Any thread.
  void mulai(std::function<void(std::stop_token)> f);
  void mulai(std::function<void()> f);

  // Joins every task started so far, including those started while it waits. Not from inside a
  // task of the group.
  void tunggu();

  // Waits until every task started so far has finished, or `batas` has passed; joins none.
  // Returns whether they all finished.
  bool tungguSelesai(std::chrono::milliseconds batas);

  // Raises the token of every running task and of every later one; never waits. Any thread.
  void mintaHenti();

  // mintaHenti(), then tunggu().
  void henti();

 private:
  struct Satu {
    std::jthread t;
    std::shared_ptr<std::atomic<bool>> selesai;
  };

  std::mutex mu_;
  std::condition_variable cv_;  // a task finished
  std::list<Satu> daftar_;
  bool berhenti_ = false;
};

}  // namespace kavra

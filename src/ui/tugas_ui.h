#pragma once
// Background tasks started by the window logic (connects, answers, disconnects, close
// fallbacks). Each runs on a thread of its own; finished threads are joined when the next task
// starts, and tunggu() joins all of them, so tests can wait for every effect.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kavra {

class TugasUI {
 public:
  // Starts f on a new thread. Any thread.
  void mulai(std::function<void()> f);
  // Joins every task started so far, including those a task starts while it runs. Not from
  // inside a task.
  void tunggu();

 private:
  struct Satu {
    std::thread t;
    std::shared_ptr<std::atomic<bool>> selesai;
  };
  void bersihkan();  // joins finished tasks; `mu_` held

  std::mutex mu_;
  std::list<Satu> daftar_;
};

}  // namespace kavra

#pragma once
// Waiting in tests for something another task or process does.
#include <algorithm>
#include <chrono>
#include <thread>

namespace kavra {

// Polls `syarat` until it holds (true) or `batas` has passed (false). The pause between polls
// starts at 1 ms and doubles up to `selangMaks`, so a quick condition is seen at once and a
// costly one (a process started, the screen read) does not load the machine during a long wait.
template <class F>
bool tungguSampai(F syarat, std::chrono::milliseconds batas = std::chrono::seconds(30),
                  std::chrono::milliseconds selangMaks = std::chrono::milliseconds(50)) {
  const auto akhir = std::chrono::steady_clock::now() + batas;
  std::chrono::milliseconds selang(1);
  while (!syarat()) {
    if (std::chrono::steady_clock::now() > akhir) return false;
    std::this_thread::sleep_for(selang);
    selang = std::min(selang * 2, selangMaks);
  }
  return true;
}

}  // namespace kavra

// The task group: its end stops and joins every task, including one started while it stops, and a
// task that throws does not take the process down.
#include "dasar/kelompok_tugas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <stdexcept>

namespace kavra {
namespace {

using namespace std::chrono_literals;

// Blocks until `st` is raised, then counts itself as stopped.
void tungguHenti(std::stop_token st, std::atomic<int>& berhenti) {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock k(mu);
  cv.wait(k, st, [] { return false; });
  ++berhenti;
}

TEST(KelompokTugasUji, AkhirnyaMenghentikanDanMenungguSemuaTugas) {
  std::atomic<int> berhenti{0};
  std::atomic<bool> tanpaToken{false};
  {
    KelompokTugas g;
    g.mulai([&](std::stop_token st) { tungguHenti(st, berhenti); });
    g.mulai([] { throw std::runtime_error("gagal"); });  // logged; the group goes on
    g.mulai([&] { tanpaToken = true; });
    EXPECT_FALSE(g.tungguSelesai(20ms)) << "one task still waits for its stop";
    g.mintaHenti();
    // A task started by another while the group stops begins with its token raised.
    g.mulai([&](std::stop_token st) { tungguHenti(st, berhenti); });
    EXPECT_TRUE(g.tungguSelesai(5s));
  }
  EXPECT_EQ(berhenti.load(), 2);
  EXPECT_TRUE(tanpaToken.load());
}

}  // namespace
}  // namespace kavra

#pragma once
// The background tasks of the host agent (session starts, screen services). Each runs on its own
// thread; finished threads are joined when the next one starts, and tungguTugasTuan() joins all.
#include <functional>

namespace kavra {

// Starts `f` on a new thread of the host agent's task group. Any thread.
void mulaiTugasTuan(std::function<void()> f);

// Waits until every task of the group (including tasks started meanwhile) has ended. Must not be
// called from one of those tasks.
void tungguTugasTuan();

}  // namespace kavra

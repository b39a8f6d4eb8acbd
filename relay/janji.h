#pragma once
// Janji: a value another thread hands to a coroutine that runs on a strand. The coroutine waits
// with tunggu(); tepati() may come from any thread, before or after the wait began, and only the
// first one counts.
#include <asio.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace kavra {

template <class T>
class Janji : public std::enable_shared_from_this<Janji<T>> {
 public:
  // `ex` is the strand of the coroutine that waits.
  explicit Janji(asio::any_io_executor ex) : jam_(std::move(ex)) {}

  void tepati(T nilai) {
    {
      std::lock_guard k(m_);
      if (nilai_ || usai_) return;
      nilai_ = std::move(nilai);
    }
    asio::post(jam_.get_executor(), [self = this->shared_from_this()] { self->jam_.cancel(); });
  }

  // The value, or nullopt when `batas` passed first (a later tepati is then ignored).
  asio::awaitable<std::optional<T>> tunggu(std::chrono::milliseconds batas) {
    auto self = this->shared_from_this();
    jam_.expires_after(batas);
    for (;;) {
      {
        std::lock_guard k(m_);
        if (nilai_) co_return std::move(nilai_);
        if (std::chrono::steady_clock::now() >= jam_.expiry()) {
          usai_ = true;
          co_return std::nullopt;
        }
      }
      asio::error_code ec;
      co_await jam_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }

 private:
  asio::steady_timer jam_;
  std::mutex m_;
  std::optional<T> nilai_;
  bool usai_ = false;
};

// Runs `mulai(selesai)` and waits on the calling coroutine's strand until `selesai` is called
// (from any thread) or `batas` passes.
template <class T, class F>
asio::awaitable<std::optional<T>> tungguJanji(F&& mulai, std::chrono::milliseconds batas) {
  auto janji = std::make_shared<Janji<T>>(co_await asio::this_coro::executor);
  mulai([janji](T nilai) { janji->tepati(std::move(nilai)); });
  co_return co_await janji->tunggu(batas);
}

}  // namespace kavra

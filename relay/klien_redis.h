#pragma once
// KlienRedis: the relay's link to Redis. Commands are queued from any thread and run by one
// thread of its own (hiredis, blocking), pipelined: whatever is queued when the thread wakes goes
// out as one batch. No caller ever waits on the network. Every command gets exactly one answer,
// on the client's thread, in the order the commands were queued. While Redis cannot be reached,
// commands fail at once with a text naming the address; the link is tried again on the next
// command after a pause.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dasar/galat.h"

struct redisContext;
struct redisReply;

namespace kavra {

// One reply of Redis. An error reply does not come as a NilaiRedis: the command fails with its
// text.
struct NilaiRedis {
  enum class Jenis { Nil, Bilangan, Teks, Status, Larik };
  Jenis jenis = Jenis::Nil;
  long long bilangan = 0;
  std::string teks;  // Teks and Status
  std::vector<NilaiRedis> larik;
};

struct PengaturanRedis {
  std::string host = "127.0.0.1";
  int port = 6379;
  int db = 0;                                // SELECTed after every connect when not 0
  std::chrono::milliseconds sambung{1000};   // limit of one connect
  std::chrono::milliseconds perintah{1000};  // limit of one batch's replies
  std::chrono::milliseconds jedaCoba{500};   // after a failed connect, commands fail at once
  std::size_t antrianMaks = 100'000;         // commands waiting beyond it fail at once
};

// "redis://HOST:PORT", "redis://HOST", "redis://[v6]:PORT" and an optional "/DB" (a number).
// The port defaults to 6379. Other schemes, user info and empty hosts fail with a text naming
// the URL.
Hasil<PengaturanRedis> uraiUrlRedis(std::string_view url);

// A reply of the C client as a value; an error reply anywhere in it fails the whole reply with
// its text.
Hasil<NilaiRedis> nilaiDariBalasan(const redisReply* r);

class KlienRedis {
 public:
  using Selesai = std::function<void(Hasil<NilaiRedis>)>;

  explicit KlienRedis(PengaturanRedis atur);
  // Answers what is queued (running it while Redis answers within the limits), then joins.
  ~KlienRedis();
  KlienRedis(const KlienRedis&) = delete;
  KlienRedis& operator=(const KlienRedis&) = delete;

  // Called on the client's thread whenever the link goes down (sehat false, `sebab` says why)
  // or comes up again (after a failure, or the first time). Set before the first command.
  void saatBerubah(std::function<void(bool sehat, const std::string& sebab)> f);

  // Queues `argv` (binary-safe); `selesai` runs on the client's thread with the reply or the
  // failure. From any thread.
  void minta(std::vector<std::string> argv, Selesai selesai);
  // Waits until every command queued before the call has been answered (tests, stop).
  void tunggu();

  // False after a failed connect or a broken link, until a command succeeds again.
  bool sehat() const { return sehat_.load(std::memory_order_relaxed); }
  // Commands answered by Redis (error replies included) and commands that failed (error
  // replies, time-outs, Redis unreachable).
  std::uint64_t pulangPergi() const { return pulangPergi_.load(std::memory_order_relaxed); }
  std::uint64_t galat() const { return galat_.load(std::memory_order_relaxed); }
  const PengaturanRedis& atur() const { return atur_; }

 private:
  struct Perintah {
    std::vector<std::string> argv;
    Selesai selesai;
    std::string tolak;  // not empty: never sent, fails with this text
  };
  void jalan();
  // Runs one batch on the live link (connecting first when needed).
  void jalankan(std::vector<Perintah>& batch);
  bool sambung(std::string& sebab);
  void ubahSehat(bool sehat, const std::string& sebab);

  const PengaturanRedis atur_;
  redisContext* ctx_ = nullptr;  // on the client's thread only
  std::chrono::steady_clock::time_point cobaLagi_{};
  std::string tidakTerjangkau_;  // the failure text until cobaLagi_
  bool pernahBerubah_ = false;
  std::function<void(bool, const std::string&)> saatBerubah_;
  std::atomic<bool> sehat_{false};
  std::atomic<std::uint64_t> pulangPergi_{0}, galat_{0};

  std::mutex m_;
  std::condition_variable cv_, cvSelesai_;
  std::deque<Perintah> antri_;
  std::uint64_t diminta_ = 0, dijawab_ = 0;
  bool henti_ = false;
  std::thread benang_;  // last: starts after everything above exists
};

}  // namespace kavra

#pragma once
// SimpanKode: the codes' last holders kept on disk in an SQLite database, so a restarted relay
// gives every host its code back. Holders are kept as a SHA-256 fingerprint of the application
// ID, never the ID itself. Writes are queued and done by a thread of its own, in one transaction
// per batch, so registration never waits on the disk. A write that fails is logged once and the
// relay goes on with its memory only.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dasar/galat.h"

struct sqlite3;

namespace kavra {

// One remembered code: its last holder's fingerprint and when it registered (seconds since the
// Unix epoch).
struct BarisKode {
  std::string kode;
  std::string sidik;
  std::int64_t waktu = 0;
};

class SimpanKode {
 public:
  // Opens or creates `folder`/kode.sqlite3 and checks it. Fails with a text naming the file when
  // the folder or the database cannot be written or the database is damaged.
  static Hasil<std::unique_ptr<SimpanKode>> buka(const std::string& folder);
  ~SimpanKode();  // writes what is queued, then closes
  SimpanKode(const SimpanKode&) = delete;
  SimpanKode& operator=(const SimpanKode&) = delete;

  // The codes held at or after `sejak`, newest first, at most `maks`.
  Hasil<std::vector<BarisKode>> muat(std::int64_t sejak, std::size_t maks);
  // Queues "code now belongs to sidik at waktu".
  void tulis(BarisKode b);
  // Queues the removal of every code held before `sebelum`.
  void buang(std::int64_t sebelum);
  // Waits until everything queued so far is written (tests, shutdown).
  void tunggu();
  // False once a write failed; the relay then keeps codes in memory only.
  bool sehat() const;

  // The fingerprint stored for an application ID (hex SHA-256).
  static std::string sidik(const std::string& toko);

 private:
  SimpanKode(sqlite3* db, std::string jalur);
  void jalan();
  bool tulisSatuan(const std::vector<BarisKode>& baris, std::int64_t buangSebelum);

  sqlite3* db_;
  std::string jalur_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<BarisKode> antri_;
  std::int64_t buang_ = 0;
  std::uint64_t diminta_ = 0, selesai_ = 0;
  bool henti_ = false;
  bool sehat_ = true;
  std::thread benang_;
};

}  // namespace kavra

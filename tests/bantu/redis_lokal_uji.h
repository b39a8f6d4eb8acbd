#pragma once
// A real redis-server for tests: on a free loopback port, with its data (append-only file, every
// write synced) and its log in a fresh temporary folder that goes with the object. It can be
// stopped, killed and started again on the same port, with its data or empty.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bantu/proses_uji.h"
#include "dasar/galat.h"
#include "relay/klien_redis.h"

namespace kavra {

class RedisLokalUji {
 public:
  RedisLokalUji() = default;
  // Stops the server and removes the folder.
  ~RedisLokalUji();
  RedisLokalUji(const RedisLokalUji&) = delete;
  RedisLokalUji& operator=(const RedisLokalUji&) = delete;

  // Whether redis-server is installed.
  static bool ada();

  // Makes the folder, picks a port and starts the server; true once it answers PING.
  bool mulai();
  // SIGTERM, then waits for the end (Redis finishes its writes).
  void henti();
  // SIGKILL, then waits for the end.
  void bunuh();
  // SIGSTOP (true) or SIGCONT (false): a server that takes connections but never answers.
  void beku(bool ya);
  // Starts the server again on the same port; `kosong` removes its data first. True once it
  // answers PING.
  bool mulaiLagi(bool kosong);

  std::uint16_t port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& folder() const { return folder_; }

  // Writes the secret of a group of relays as `nama` in the server's folder (owner-only, as an
  // operator would keep it) and returns its path.
  std::filesystem::path tulisRahasia(
      const std::string& nama = "rahasia",
      const std::string& isi = "rahasia-kelompok-uji-0123456789") const;

  // One command through a link of its own (for tests to look at keys); fails when the server
  // does not answer or answers with an error.
  Hasil<NilaiRedis> jalankan(const std::vector<std::string>& argv) const;

 private:
  bool jalankanServer();

  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  std::unique_ptr<ProsesUji> proses_;
};

}  // namespace kavra

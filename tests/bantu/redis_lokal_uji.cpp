/*
 * Runs a throwaway redis-server for tests. mulai makes a private temporary folder once and picks a
 * free loopback port, and jalankanServer starts the server there with append-only persistence
 * synced on every write and no snapshots, then waits until it answers PING. beku, bunuh, henti and
 * mulaiLagi pause, crash, stop or restart that same server on the same folder and port, and
 * mulaiLagi can wipe its data first. jalankan sends one command over a new connection. The
 * destructor stops the server before removing the folder.
 */
#include "bantu/redis_lokal_uji.h"

#include <hiredis/hiredis.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <system_error>

#include "bantu/port_uji.h"
#include "bantu/tunggu_uji.h"

namespace kavra {

RedisLokalUji::~RedisLokalUji() {
  henti();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

bool RedisLokalUji::ada() { return jalankanSh("command -v redis-server >/dev/null").second == 0; }

bool RedisLokalUji::mulai() {
  // The folder is created only once, so a second mulai or a restart keeps the data written so far.
  if (folder_.empty()) {
    std::string pola = (std::filesystem::temp_directory_path() / "kavra-redis-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pola becomes the folder's real path.
    if (!mkdtemp(pola.data())) return false;
    folder_ = pola;
  }
  port_ = portBebas();
  return port_ != 0 && jalankanServer();
}

void RedisLokalUji::beku(bool ya) {
  if (proses_ && !proses_->selesai()) ::kill(proses_->pid(), ya ? SIGSTOP : SIGCONT);
}

void RedisLokalUji::henti() {
  // A stopped process holds SIGTERM until it is continued, so without SIGCONT henti would wait its
  // full time and then fall back to SIGKILL.
  beku(false);
  if (proses_) proses_->henti();
  proses_.reset();
}

void RedisLokalUji::bunuh() {
  // SIGKILL gives a crash without shutdown, and henti then only reaps the dead process.
  if (proses_ && !proses_->selesai()) ::kill(proses_->pid(), SIGKILL);
  henti();
}

bool RedisLokalUji::mulaiLagi(bool kosong) {
  henti();
  if (kosong) {
    std::error_code ec;
    // Removing the append-only files and any snapshot makes the restarted server start with no
    // keys.
    std::filesystem::remove_all(folder_ / "appendonlydir", ec);
    std::filesystem::remove(folder_ / "dump.rdb", ec);
  }
  return jalankanServer();
}

bool RedisLokalUji::jalankanServer() {
  const std::string port = std::to_string(port_);
  // The empty --save turns snapshots off, so only the append-only log, synced after each write,
  // keeps data.
  proses_ = std::make_unique<ProsesUji>(
      std::vector<std::string>{"redis-server", "--port", port, "--bind", "127.0.0.1", "--dir",
                               folder_.string(), "--save", "", "--appendonly", "yes",
                               "--appendfsync", "always", "--daemonize", "no"},
      std::vector<std::string>{}, (folder_ / "redis.log").string());
  return tungguSampai(
             [&] {
               // Stops the wait early when the server exits, and the final !selesai() turns that
               // case into false.
               if (proses_->selesai()) return true;
               auto r = jalankan({"PING"});
               return r.has_value();
             },
             std::chrono::seconds(10), std::chrono::milliseconds(20)) &&
         !proses_->selesai();
}

std::filesystem::path RedisLokalUji::tulisRahasia(const std::string& nama,
                                                  const std::string& isi) const {
  const auto p = folder_ / nama;
  // The file gets a trailing newline and is then limited to owner read and write.
  std::ofstream(p) << isi << "\n";
  std::filesystem::permissions(
      p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return p;
}

Hasil<NilaiRedis> RedisLokalUji::jalankan(const std::vector<std::string>& argv) const {
  // The same two seconds bound the connect and each command's reply.
  const timeval batas{2, 0};
  redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, batas);
  if (!c || c->err) {
    std::string sebab = c ? c->errstr : "tidak cukup memori";
    if (c) redisFree(c);
    return gagal("redis uji: " + sebab);
  }
  redisSetTimeout(c, batas);
  std::vector<const char*> arg;
  std::vector<std::size_t> pjg;
  for (const std::string& s : argv) {
    arg.push_back(s.data());
    pjg.push_back(s.size());
  }
  auto* r = static_cast<redisReply*>(
      redisCommandArgv(c, static_cast<int>(arg.size()), arg.data(), pjg.data()));
  if (!r) {
    std::string sebab = c->errstr;
    redisFree(c);
    return gagal("redis uji: " + sebab);
  }
  // The reply is converted before it is freed, because the conversion reads from it.
  Hasil<NilaiRedis> h = nilaiDariBalasan(r);
  freeReplyObject(r);
  redisFree(c);
  return h;
}

}  // namespace kavra

#pragma once
// Child processes for system tests: a program started with extra environment variables, its
// output sent to a file, stopped with SIGTERM (then SIGKILL) when its owner goes or the test
// process dies; and a shell command's standard output.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace kavra {

class ProsesUji {
 public:
  // Starts `argv` with the current environment plus `env` (NAME=value each; "-NAME" removes
  // NAME); output to `keluaran` (or /dev/null when empty). The child leads its own process group
  // and is sent SIGTERM when the thread that started it ends (it dies with a crashed test), so
  // start it from a thread that lives as long as the child should.
  ProsesUji(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& keluaran = "");
  ~ProsesUji();
  ProsesUji(const ProsesUji&) = delete;
  ProsesUji& operator=(const ProsesUji&) = delete;

  pid_t pid() const { return pid_; }
  // Sends SIGTERM and waits up to `batas` (then SIGKILL); returns the exit status or -1.
  int henti(std::chrono::milliseconds batas = std::chrono::seconds(5));
  // Whether the process has ended; its status is then kept for henti().
  bool selesai();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs `perintah` with /bin/sh and returns its standard output and exit status.
std::pair<std::string, int> jalankanSh(const std::string& perintah);

// Starts the relay `program` on a free loopback TCP port, its output in `log`; `alamat` gets the
// address the programs are given ("tcp://127.0.0.1:PORT").
std::unique_ptr<ProsesUji> mulaiRelay(const std::string& program, const std::string& log,
                                      std::string& alamat);

// The resident memory of process `pid` in KiB; -1 when it cannot be read.
long rssKiB(pid_t pid);

// A whole file's bytes; empty when it cannot be read.
std::string isiBerkas(const std::filesystem::path& p);

}  // namespace kavra

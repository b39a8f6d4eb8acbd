/*
 * Starts and stops child processes for tests: the constructor forks, and the child sets its
 * environment, sends its output to a file and execs, while the parent keeps only the pid.
 * selesai() reaps the child without blocking and keeps its status, and henti() uses it to escalate
 * from SIGTERM to SIGKILL. The free functions run a shell command, start a relay on a free port,
 * read a process's resident memory and read a whole file.
 */
#include "bantu/proses_uji.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "bantu/port_uji.h"
#include "bantu/tunggu_uji.h"

namespace kavra {

ProsesUji::ProsesUji(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& keluaran) {
  // Read before fork so that the child can check, after prctl, that its parent was not already
  // gone, in which case the death signal would never come.
  const pid_t induk = getpid();
  pid_ = fork();
  // The parent returns here, and so does a failed fork with pid_ -1, which selesai() then treats
  // as ended.
  if (pid_ != 0) return;
  // Dies with the test process, even when it crashes.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != induk) _exit(127);
  for (const std::string& e : env) {
    if (e.starts_with('-')) {
      unsetenv(e.c_str() + 1);
    } else {
      putenv(const_cast<char*>(e.c_str()));
    }
  }
  const int fd =
      open(keluaran.empty() ? "/dev/null" : keluaran.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  // Own process group, so signals meant for the test's group do not reach it.
  setpgid(0, 0);
  std::vector<char*> a;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  execvp(a[0], a.data());
  // Reached only when exec fails, so a missing program shows up as status 127.
  _exit(127);
}

ProsesUji::~ProsesUji() { henti(std::chrono::seconds(2)); }

bool ProsesUji::selesai() {
  if (pid_ <= 0) return true;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    // A child ended by a signal has no exit status and is kept as -1.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    pid_ = -1;
    return true;
  }
  return false;
}

int ProsesUji::henti(std::chrono::milliseconds batas) {
  if (selesai()) return status_;
  kill(pid_, SIGTERM);
  if (tungguSampai([&] { return selesai(); }, batas)) return status_;
  kill(pid_, SIGKILL);
  // A blocking reap after SIGKILL so that no zombie is left.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

std::pair<std::string, int> jalankanSh(const std::string& perintah) {
  std::string keluar;
  FILE* f = popen(perintah.c_str(), "r");
  if (!f) return {"", -1};
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) keluar.append(buf, n);
  const int st = pclose(f);
  return {keluar, WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

std::unique_ptr<ProsesUji> mulaiRelay(const std::string& program, const std::string& log,
                                      std::string& alamat) {
  const std::string port = std::to_string(portBebas());
  alamat = "tcp://127.0.0.1:" + port;
  return std::make_unique<ProsesUji>(
      std::vector<std::string>{program, "--tcp", "127.0.0.1:" + port}, std::vector<std::string>{},
      log);
}

long rssKiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string baris;
  while (std::getline(f, baris)) {
    // For a line like "VmRSS:    1234 kB", substr(6) leaves "    1234 kB", and stol skips the
    // spaces and stops at the unit, giving 1234.
    if (baris.rfind("VmRSS:", 0) == 0) return std::stol(baris.substr(6));
  }
  return -1;
}

std::string isiBerkas(const std::filesystem::path& p) {
  std::ifstream f(p);
  // An unreadable or missing file yields an empty stream and so an empty string.
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace kavra

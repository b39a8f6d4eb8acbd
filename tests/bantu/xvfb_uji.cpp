/*
 * Starts Xvfb in a forked child, reads the display number it writes to a pipe through -displayfd,
 * and keeps it as ":N"; the destructor stops and reaps the child.
 */
#include "bantu/xvfb_uji.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavra {

XvfbUji::XvfbUji(const std::string& ukuran) {
  int p[2];
  if (pipe(p) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The write end becomes fd 3 for -displayfd; everything else stays closed on exec.
    dup2(p[1], 3);
    const int nul = open("/dev/null", O_RDWR);
    dup2(nul, 1);
    dup2(nul, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", ukuran.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Closing the parent's copy lets the read see end of file once the child exits, for example when
  // exec fails.
  close(p[1]);
  std::string angka;
  pollfd fd{p[0], POLLIN, 0};
  char c;
  while (poll(&fd, 1, 20000) > 0 && read(p[0], &c, 1) == 1 && c != '\n') angka += c;
  close(p[0]);
  if (!angka.empty()) nama_ = ":" + angka;
}

XvfbUji::~XvfbUji() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace kavra

// vevize-kavra: host and viewer in one program.
#include <csignal>

#include "app/mulai.h"

int main() {
  // Block the stop signals before any thread starts, so every thread inherits the mask and the
  // main thread alone receives them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);

  kavra::LangkahMulai langkah;
  langkah.jalankanLoop = kavra::tungguSinyal;
  return kavra::mulaiProgram(langkah);
}

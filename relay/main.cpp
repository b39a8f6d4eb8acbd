// kavra-relay: the relay server. Runs until SIGTERM or SIGINT.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dasar/lingkungan.h"
#include "dasar/log.h"
#include "dasar/versi.h"
#include "relay/argumen.h"
#include "relay/server_relay.h"

int main(int argc, char** argv) {
  using namespace kavra;
  std::vector<std::string> argumen(argv + 1, argv + argc);
  // uraiArgumen gets the command-line words and a lookup of environment variables by name.
  auto a = uraiArgumen(argumen, [](const char* n) { return env(n); });
  if (!a) {
    std::fprintf(stderr, "kavra-relay: %s\n\n%s", a.error().teks.c_str(), teksBantuan().c_str());
    // A bad command line exits with 2 after the error and the help text; a server that cannot
    // start exits with 1.
    return 2;
  }
  if (a->bantuan) {
    std::fputs(teksBantuan().c_str(), stdout);
    return 0;
  }
  if (a->versi) {
    std::printf("kavra-relay (%s)\n", kVersi);
    return 0;
  }
  // The signals are taken by sigwait below; every thread started later inherits the block.
  sigset_t sinyal;
  sigemptyset(&sinyal);
  sigaddset(&sinyal, SIGTERM);
  sigaddset(&sinyal, SIGINT);
  pthread_sigmask(SIG_BLOCK, &sinyal, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  catatf("kavra-relay mulai (%s)", kVersi);
  ServerRelay server(a->atur);
  if (auto ok = server.mulai(); !ok) {
    catatf("kavra-relay: %s", ok.error().teks);
    return 1;
  }
  int nomor = 0;
  // The main thread sleeps here until SIGTERM or SIGINT; nomor gets the signal's number for the
  // log line.
  sigwait(&sinyal, &nomor);
  catatf("kavra-relay: sinyal %d, berhenti", nomor);
  server.henti();
  return 0;
}

#pragma once
// Two connected ends of a local stream socket pair, for tests and benchmarks that need a real
// byte stream without a listener.
#include <sys/socket.h>

#include <cstdlib>
#include <memory>

#include "jaringan/koneksi_tcp.h"

namespace kavra {

struct PasanganSoket {
  std::shared_ptr<KoneksiTcp> a, b;
  PasanganSoket() {
    int fd[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd) != 0) std::abort();
    a = std::make_shared<KoneksiTcp>(fd[0]);
    b = std::make_shared<KoneksiTcp>(fd[1]);
  }
};

}  // namespace kavra

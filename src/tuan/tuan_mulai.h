#pragma once
// The session broker: turns one "remote_mulai" into a running session and carries it.
#include <memory>
#include <stop_token>

#include "protokol/penulis.h"
#include "protokol/pesan.h"
#include "tuan/pengaturan_tuan.h"

namespace kavra {
class AgenTuan;
}

namespace kavra {

// Starts and then carries one session for `permintaan` (a "remote_mulai" from the relay link
// written through `keRelay`): asks the local user, replaces any running session, starts the
// screen service on a loopback listener with a one-time token, checks its greeting and forwards
// both ways until the service link ends. Every failure is told to the viewer in one
// "remote_selesai". Runs in a task of `agen`; returns when the session is over, or soon after
// `henti` is raised (a wait is cut short, the session's links are closed). Never throws.
void tuanMulai(AgenTuan& agen, std::shared_ptr<Penulis> keRelay, Pesan permintaan,
               std::stop_token henti = {});

// Whether `a` and `b` are equal, in time that does not depend on where they differ.
bool samaWaktuTetap(std::string_view a, std::string_view b);

}  // namespace kavra

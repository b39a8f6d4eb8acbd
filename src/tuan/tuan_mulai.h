#pragma once
// The session broker: turns one "remote_mulai" into a running session and carries it.
#include <memory>

#include "protokol/penulis.h"
#include "protokol/pesan.h"
#include "tuan/pengaturan_tuan.h"

namespace kavra {

// Starts and then carries one session for `permintaan` (a "remote_mulai" from the relay link
// written through `keRelay`): asks the local user, replaces any running session, starts the
// screen service on a loopback listener with a one-time token, checks its greeting and forwards
// both ways until the service link ends. Every failure is told to the viewer in one
// "remote_selesai". Runs in its own task; returns when the session is over. Never throws.
void tuanMulai(std::shared_ptr<Penulis> keRelay, Pesan permintaan, const PengaturanTuan& atur = {});

// Whether `a` and `b` are equal, in time that does not depend on where they differ.
bool samaWaktuTetap(std::string_view a, std::string_view b);

}  // namespace kavra

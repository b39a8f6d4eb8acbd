#pragma once
// jagaDiam: the silence watchdog of a relay link. It closes the raw connection when no complete
// frame has arrived for too long; the link's reading task then fails and ends the link.
#include <memory>
#include <stop_token>
#include <thread>

#include "dasar/atom.h"
#include "dasar/koneksi.h"
#include "sambung/pengaturan_sambung.h"

namespace kavra {

// Every p.detakJaga, until `henti` is raised: when more than p.diamMaks has passed since
// `terakhirTerima` (nanoseconds since the Unix epoch, stored by the reading task when it starts
// and after every frame), closes `mentah` and returns. Runs in its own task; `terakhirTerima`
// must outlive the call.
void jagaDiam(const std::shared_ptr<Koneksi>& mentah, const AngkaAtom& terakhirTerima,
              std::stop_token henti, const PengaturanSambung& p = {});

// jagaDiam on a thread of its own; destroying the thread raises the stop signal and joins it.
std::jthread mulaiJagaDiam(std::shared_ptr<Koneksi> mentah,
                           std::shared_ptr<const AngkaAtom> terakhirTerima,
                           const PengaturanSambung& p = {});

}  // namespace kavra

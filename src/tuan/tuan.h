#pragma once
// The host registration loop: keeps this computer registered at the relay as a host, shows its
// status and code in the host display state, answers pings and hands session messages to the
// session broker.
#include <stop_token>

#include "sambung/sambung_tamu.h"
#include "tuan/pengaturan_tuan.h"

namespace kavra {

// Registers at the relay and serves the link, again and again: waits atur.tungguGagal after an
// unreachable relay, atur.tungguTolak (atur.tungguDimatikan when the refusal says "dimatikan")
// after a refusal, atur.tungguPutus after a lost link. Offers the last code as "kode_lama". Runs
// until `henti` is raised (never, with the default token): then it closes the link, stops the
// sessions, cancels a pending request, and returns once every task it started has ended.
void jalankanTuan(std::stop_token henti = {}, const PengaturanTuan& atur = {});

// Serves one established relay link until reading from it fails (or `henti` is raised, which
// closes the link). Runs the watchdog beside it; starts a task for each "remote_mulai"; routes
// session messages in this task. Returns the read error.
Galat layaniTuan(const SambunganRelay& link, const PengaturanTuan& atur = {},
                 std::stop_token henti = {});

}  // namespace kavra

#pragma once
// The relay's counters in the Prometheus text format, and the small HTTP listener that serves
// them on GET /metrics.
#include <asio.hpp>
#include <chrono>
#include <string>

#include "relay/statistik.h"

namespace kavra {

// Every counter and gauge of `s` in the Prometheus text exposition format (version 0.0.4).
std::string teksMetrik(const StatistikRelay& s);

// Answers one HTTP request on `soket`: the metrics for GET /metrics, 404 for other paths, 400
// for anything unreadable; then closes. A request has `batas` to arrive and is at most 8 KiB.
asio::awaitable<void> layaniMetrik(asio::ip::tcp::socket soket, const StatistikRelay& s,
                                   std::chrono::milliseconds batas);

}  // namespace kavra

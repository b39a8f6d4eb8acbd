#pragma once
// Time limits and trust settings of the relay link. The defaults are the values the product uses;
// tests shorten the limits to milliseconds and may swap the fallback roots.
#include <chrono>
#include <string>

#include "sambung/bersama_akar_tls.h"

namespace kavra {

struct PengaturanSambung {
  std::chrono::milliseconds batasHubung{10000};  // TCP connect
  std::chrono::milliseconds batasJabat{10000};   // TLS handshake, with the upgrade exchange
  std::chrono::seconds keepAlive{15};            // TCP keep-alive period
  std::chrono::milliseconds batas{20000};        // per read and write on an established link
  std::chrono::milliseconds detakJaga{2000};     // watchdog tick
  std::chrono::milliseconds diamMaks{20000};     // silence after which the watchdog closes
  std::string akarCadangan{akarTlsBersama()};    // fallback roots as PEM text
};

}  // namespace kavra

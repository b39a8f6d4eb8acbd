#pragma once
// The relay in this process on a loopback TCP port, for tests and benchmarks that run a host, a
// viewer or both in the same process: a fresh temporary folder whose "data" subfolder is the data
// folder, the environment the programs' code reads (data folder, relay address, the automatic
// access answer) and, if asked, the log file there. Everything is undone by henti().
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "relay/server_relay.h"

namespace kavra {

struct OpsiRelayLokal {
  std::string awalan = "kavra";        // the temporary folder's name starts with it
  std::chrono::milliseconds ping{50};  // the relay's ping period
  std::chrono::milliseconds diam = PengaturanRelay{}.diam;  // a silent link is closed after it
  bool izinOtomatis = true;  // REMOTE_KAVRA_UJI_IZIN=1; otherwise unset
  bool modeUji = true;       // aturModeUji(true)
  bool bukaLog = true;       // the log goes to data()/remote-kavra.log
};

class RelayLokalUji {
 public:
  RelayLokalUji() = default;
  ~RelayLokalUji() { henti(); }
  RelayLokalUji(const RelayLokalUji&) = delete;
  RelayLokalUji& operator=(const RelayLokalUji&) = delete;

  // Makes the folder, sets the environment, opens the log and starts the relay. False when the
  // log or the relay cannot start (what has been set up is undone by henti()).
  bool mulai(const OpsiRelayLokal& opsi = {});
  // Replaces the running relay by a new one with ping period `ping` on a new port and points
  // REMOTE_KAVRA_RELAY at it; the folder and environment stay.
  bool mulaiRelay(std::chrono::milliseconds ping);
  // Stops only the relay; its links close.
  void hentiRelay() { server_.reset(); }
  // Stops the relay, closes the log, clears the environment it set and removes the folder.
  // Calling it again does nothing.
  void henti();

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path data() const { return folder_ / "data"; }
  ServerRelay& server() { return *server_; }
  // The address the programs are given ("tcp://127.0.0.1:PORT"); empty while no relay runs.
  std::string alamat() const;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<ServerRelay> server_;
  std::chrono::milliseconds diam_{0};
};

}  // namespace kavra

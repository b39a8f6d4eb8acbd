#pragma once
// Start-up and the stop signals of vevize-kavra.
#include <chrono>
#include <stop_token>

namespace kavra {

// Opens the log in the data folder, writes the start line, and keeps the application ID and the
// identity key (made at the first start; a damaged key is reported and replaced now).
void siapkanProgram();

// Blocks SIGINT and SIGTERM in the calling thread; call it before any other thread starts, so
// every thread inherits the mask and only tungguSinyal receives them.
void tahanSinyal();

// Waits for SIGINT or SIGTERM, or until `henti` is raised (seen within `periksa`). Returns
// whether a signal came.
bool tungguSinyal(std::stop_token henti = {},
                  std::chrono::milliseconds periksa = std::chrono::milliseconds(100));

}  // namespace kavra

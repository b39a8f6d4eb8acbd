#pragma once
// The process log: one line per call, each starting with the local date and time
// ("2026/12/16 06:34:48 "). Lines from any thread stay whole. Until logBuka succeeds, and when
// the file cannot be opened, lines go to standard error.
#include <string>
#include <string_view>

#include "dasar/format.h"

namespace kavra {

// Opens (creating, mode 0600) the log file at `jalur` for appending; a file larger than
// `batasUkuran` bytes is emptied first. Returns false when the file cannot be opened; the log
// then stays on standard error. Replaces an earlier open log file.
bool logBuka(const std::string& jalur, long long batasUkuran = 2'097'152);

// Sends later lines to standard error again and closes the file (used by tests).
void logTutup();

// Writes one line; a line end is added when the text has none.
void catat(std::string_view teks);

template <class... A>
void catatf(std::string_view pola, const A&... a) {
  catat(susunTeks(pola, a...));
}

}  // namespace kavra

#pragma once
// The viewer windows' controller: one window per viewer session, numbered 1, 2, 3, ... and never
// reused. It binds the session's callbacks to its window, hands the window only what changed
// (new pixels, information line, state, middle text, quality label, monitor menu) through the UI
// seam, and turns the user's actions in the window into the session's input events, option
// changes and operations. No window code.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kodek/monitor_remote.h"

namespace kavra {

class Penonton;

// Opens a window for a session the relay has just accepted and starts the session's message
// loop in a task of its own; `sesiBerakhir` is called each time the session ends. Returns the
// window number. Any thread.
int bukaLayar(std::shared_ptr<Penonton> p, std::function<void()> sesiBerakhir = {});

// Refreshes window n from its session now (no effect when absent). Any thread.
void segarkanLayar(int n);

// Whether window n is in the window table. Any thread.
bool adaLayar(int n);

// The transfer rate label: "1023 KB/s", "1.5 MB/s".
std::string ukuranKB(int kbps);
// The quality label of the toolbar: the option's name, "Otomatis (<level name>)" while the
// automatic regulator reports its level, empty for an unknown option.
std::string labelMutu(const std::string& mutu, const std::string& mutuNama);
// The monitor menu text: a "label|number|flag\n" line per monitor, plus "Semua monitor" when
// there is more than one; `pilih` is the chosen number, -1 all, -2 the host's default.
std::string teksMenuMonitor(const std::vector<MonitorRemote>& daftar, int pilih);

// Operations the viewer window calls, on the UI thread, in the order the user acted. A window
// number not in the table makes each do nothing.
// jenis: 0 move, 1 press, 2 release; tombol: 0 left, 1 middle, 2 right (remote pixels).
void goLayarMouse(int n, int jenis, int x, int y, int tombol);
void goLayarRoda(int n, int jumlah);  // multiples of 120
void goLayarTombol(int n, int kode, int lepas);
void goLayarTempelFile(int n, const std::vector<std::filesystem::path>& jalur);  // local paths
// The text is cleaned (bersihkanTeksPapan) before it leaves; a text over the session's size
// limit is not sent and the window shows a notice instead.
void goLayarTempel(int n, const std::string& teks);
// "putus", "cad", "mutu:<option>", "layar:<number>".
void goLayarAksi(int n, const std::string& aksi);
// The window was closed by the user after its session ended.
void goLayarTutup(int n);

// Waits until every task the controller started (message loops, close fallbacks, file sends)
// has ended (tests).
void tungguTugasLayar();

}  // namespace kavra

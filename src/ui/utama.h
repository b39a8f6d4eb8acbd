#pragma once
// PengendaliUtama: the main window's logic. It keeps the connect message state, pushes the main
// view model, runs the connect flow that turns a typed partner code into a viewer session, and
// carries out what the main window asks. No window code: the model reaches the window through
// the UI seam (dasar/jembatan_ui.h). It listens to the host agent for changes to show.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "dasar/jembatan_ui.h"
#include "dasar/kelompok_tugas.h"
#include "tuan/agen_tuan.h"

namespace kavra {

class Penonton;

class PengendaliUtama : public PendengarTuan {
 public:
  using BukaLayar = std::function<void(std::shared_ptr<Penonton>)>;

  // Shows the state of `agen` (and becomes its listener); a connected viewer session is handed
  // to `bukaLayar` to open its window. `agen` must outlive this object.
  PengendaliUtama(AgenTuan& agen, BukaLayar bukaLayar);
  // Stops listening to the agent, then stops and joins every task it started (a connect
  // attempt under way is cut short).
  ~PengendaliUtama() override;
  PengendaliUtama(const PengendaliUtama&) = delete;
  PengendaliUtama& operator=(const PengendaliUtama&) = delete;

  // The main view model from the agent's display state, the connect message state and the
  // permission answers at this moment. Any thread.
  ModelUtama model() const;
  // Pushes the current model to the main window (kv_utama_ubah). Any thread; holds no lock while
  // it calls the window side.
  void kirim() const;
  // Sets the right-hand message in one step, then pushes the model. Any thread.
  void aturPesanKanan(const std::string& teks, bool ok, bool sibuk);

  // What the main window calls when the user acts, on the UI thread. None blocks: anything that
  // waits runs in a task of this object.
  void siap();             // launch finished: push, then the REMOTE_KAVRA_UJI_HUBUNG test hook
  void tik();              // the one-second tick: push
  void hapusPesanKanan();  // the code field changed: clears a shown message unless busy
  void jawabIzin(bool izinkan);  // "Izinkan" or "Tolak"
  void putuskan();               // "Putuskan": stops every served session
  void salinID();                // "Salin ID": this computer's code on the clipboard
  void keluar();                 // the main window closes: stop sessions, pause, then end
  void hubungkan(const std::string& teks);  // "Hubungkan" or Return in the code field

  // Waits until every task started so far has ended (tests). Not from one of those tasks.
  void tungguTugas();

  // The host agent's changes: the model is pushed; a request raises the main window.
  void tuanBerubah() override;
  void mintaPerhatian(bool depan) override;

 private:
  void sambung(const std::string& kode, std::stop_token henti);

  AgenTuan& agen_;
  const BukaLayar bukaLayar_;

  // The connect message state, behind the connect message lock.
  mutable std::mutex mu_;
  std::string teks_;
  bool ok_ = false;
  bool sibuk_ = false;

  KelompokTugas tugas_;  // last: its tasks stop and are joined before the rest goes
};

}  // namespace kavra

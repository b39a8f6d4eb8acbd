#pragma once
// PekerjaFile: the file worker of one host session. The task that reads the relay only queues
// file commands here; a task of the worker's own handles them in order with UrusFileTuan, so
// disk work, a paste's pause or a slow file never hold up the relay. Ending the session never
// waits for that work; the task belongs to whoever launches it (the host agent's task group),
// which joins it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "berkas/bagi_papan.h"
#include "berkas/pengaturan_berkas.h"
#include "protokol/bita.h"
#include "protokol/penulis.h"

namespace kavra {

// Starts a task on a thread its owner joins; the token is raised when the owner stops.
using LuncurTugas = std::function<void(std::function<void(std::stop_token)>)>;

class PekerjaFile {
 public:
  // Starts the worker's task through `luncur`; a raised token ends the work as henti() does.
  // Without `luncur` the worker's thread is this object's own, and the destructor waits for it.
  // Other arguments as UrusFileTuan's.
  PekerjaFile(std::shared_ptr<Penulis> ke, std::uint64_t idSesi, PengaturanBerkas atur,
              std::shared_ptr<const BagiPapan> bagi, const LuncurTugas& luncur = {});
  // henti(); then, for a worker on its own thread, waits for its clean-up.
  ~PekerjaFile();
  PekerjaFile(const PekerjaFile&) = delete;
  PekerjaFile& operator=(const PekerjaFile&) = delete;

  // Queues one file command's JSON text; `id` is its "id", for a refusal. A command the
  // service does not take is answered "file_galat" with kFileBelumTersedia; when the queue is
  // full it is refused at once with kLayananSibuk. False after henti(). Never waits.
  bool serahkan(std::string teks, std::int64_t id);
  // Queues one binary upload chunk (UrusFileTuan::tanganiPotongan), in order with the commands.
  // A full queue refuses it at once with kLayananSibuk for the id it names. False after henti().
  bool serahkanPotongan(Bita payload);

  // Ends the session's file work without waiting: queued commands are dropped and running
  // fetches told to stop; the worker's task then deletes unfinished uploads, waits for its
  // senders and ends by itself. Any task; later calls do nothing.
  void henti();

  // The worker's task has finished its clean-up (for tests).
  bool selesai() const;

 private:
  struct Inti;
  std::shared_ptr<Inti> inti_;
  std::jthread sendiri_;  // the worker's thread when nobody launches it
};

}  // namespace kavra

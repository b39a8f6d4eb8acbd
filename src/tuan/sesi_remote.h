#pragma once
// A running remote session of the host and the process-wide session table. The table has its own
// mutex (the sessions mutex), held only to look up, insert, remove or copy entries.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "berkas/bagi_papan.h"
#include "berkas/teks_file.h"
#include "dasar/koneksi.h"
#include "protokol/penulis.h"
#include "protokol/pesan.h"

namespace kavra {

class PekerjaFile;

class SesiRemote {
 public:
  SesiRemote(std::uint64_t id_, std::string nama_, std::shared_ptr<Penulis> ke_,
             std::shared_ptr<Koneksi> conn_, std::shared_ptr<Penulis> keRelay_)
      : id(id_),
        nama(std::move(nama_)),
        ke(std::move(ke_)),
        conn(std::move(conn_)),
        keRelay(std::move(keRelay_)) {}

  // Ends the session: removes it from the table, closes the link to the screen service, ends
  // file transfers, logs, and sends the viewer "remote_selesai" with `alasan`. Only the first
  // call acts; later calls return at once (after the first has finished). Any thread; takes no
  // lock across its I/O.
  void henti(const std::string& alasan);

  // The host file service's share of a command whose "id" is `idPerintah` (false: not taken, the
  // caller answers). The command is queued for the session's file worker; this never waits for
  // disk work. fileTutup ends the session's file work without waiting for it.
  bool fileSebagaiPengguna(std::string_view peristiwa, std::int64_t idPerintah);
  void fileTutup();
  // Records the files a clipboard notice going to the viewer offers ("papan_file"); only those
  // may be fetched in this session. Other texts are ignored. Any task.
  void fileCatatPapan(std::string_view teks);

  const std::uint64_t id;
  const std::string nama;               // the requester's computer name
  const std::shared_ptr<Penulis> ke;    // towards the screen service
  const std::shared_ptr<Koneksi> conn;  // the loopback connection from the screen service
  // Towards the viewer on the relay link the request came on: the session's sealing writer
  // when it is encrypted end to end.
  const std::shared_ptr<Penulis> keRelay;

 private:
  std::once_flag sekali_;
  // The session's file lock: every file command and the end of file transfer run under it.
  std::mutex fileMu_;
  std::shared_ptr<PekerjaFile> file_;  // created by the first file command
  bool fileSelesai_ = false;           // the session's file transfer has ended
  // What the clipboard watch announced in this session; read by the file worker.
  const std::shared_ptr<BagiPapan> bagi_ = std::make_shared<BagiPapan>();
};

// Puts `s` into the table under its ID (replacing an entry with the same ID) and shows its name
// as the computer being served.
void daftarkanSesi(std::shared_ptr<SesiRemote> s);

// The running session with this ID, or null.
std::shared_ptr<SesiRemote> cariSesi(std::uint64_t id);

// Every running session.
std::vector<std::shared_ptr<SesiRemote>> semuaSesi();

// Ends every running session with `alasan`. Any thread.
void remoteHentiSemua(const std::string& alasan);

// Routes one "remote_ack", "remote_opsi", "remote_henti" or "remote_input" from the relay to its
// session (called in the relay reading task). Handshake messages go to the session's
// end-to-end entry and encrypted ones are opened first; one that does not open ends the session
// (or its pending request) with the reason. A "remote_henti" for a request still waiting for
// the local user cancels that request. Other kinds and unknown IDs are ignored.
void terimaRemote(Pesan p);

inline constexpr const char* kFileBelum = kFileBelumTersedia;

}  // namespace kavra

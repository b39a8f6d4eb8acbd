#pragma once
// A running remote session of the host. The host agent keeps the table of them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "berkas/bagi_papan.h"
#include "berkas/teks_file.h"
#include "dasar/koneksi.h"
#include "protokol/penulis.h"
#include "protokol/pesan.h"

namespace kavra {

class AgenTuan;
class PekerjaFile;

class SesiRemote {
 public:
  // `agen` holds the table the session is in and runs its file worker; it outlives the session's
  // use (its tasks are joined before it goes).
  SesiRemote(AgenTuan& agen, std::uint64_t id_, std::string nama_, std::shared_ptr<Penulis> ke_,
             std::shared_ptr<Koneksi> conn_, std::shared_ptr<Penulis> keRelay_)
      : id(id_),
        nama(std::move(nama_)),
        ke(std::move(ke_)),
        conn(std::move(conn_)),
        keRelay(std::move(keRelay_)),
        agen_(agen) {}

  // Ends the session: removes it from the table, closes the link to the screen service, ends
  // file transfers, logs, and sends the viewer "remote_selesai" with `alasan`. Only the first
  // call acts; later calls return at once (after the first has finished). Any thread; takes no
  // lock across its I/O.
  void henti(const std::string& alasan);

  // The host file service's share of a command whose "id" is `idPerintah` (false: not taken, the
  // caller answers). The command is queued for the session's file worker; this never waits for
  // disk work. fileTutup ends the session's file work without waiting for it.
  bool fileSebagaiPengguna(std::string_view peristiwa, std::int64_t idPerintah);
  // A binary upload chunk (the payload of a binary "remote_input"), queued the same way.
  void filePotongan(Bita potongan);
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
  AgenTuan& agen_;
  std::once_flag sekali_;
  // The session's file lock: every file command and the end of file transfer run under it.
  std::mutex fileMu_;
  std::shared_ptr<PekerjaFile> file_;  // created by the first file command
  // file_, created now if need be; with fileMu_ held.
  PekerjaFile& pekerjaFile();
  bool fileSelesai_ = false;  // the session's file transfer has ended
  // What the clipboard watch announced in this session; read by the file worker.
  const std::shared_ptr<BagiPapan> bagi_ = std::make_shared<BagiPapan>();
};

inline constexpr const char* kFileBelum = kFileBelumTersedia;

}  // namespace kavra

#pragma once
// Limits of file transfer, both ends. The defaults are the product's values; tests set
// milliseconds and point the places at folders of their own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kavra {

// File data per chunk, both directions; every chunk but a transfer's last is full.
inline constexpr std::size_t kUkuranPotong = 196608;
// Chunks of a fetch in flight before the host waits for an acknowledgement.
inline constexpr int kJendelaAmbil = 4;
// Binary upload chunks a viewer may have in flight before it waits for a "file_ok"; the host
// offers it in its answer to "file_kirim". At most kAntrianJawab, so no answer is dropped.
inline constexpr int kJendelaUnggah = 8;
// Largest announced upload; one byte more is refused.
inline constexpr std::int64_t kMaksUnggah = 1073741824;
// Replies a waiting viewer request holds before further ones are dropped.
inline constexpr std::size_t kAntrianJawab = 8;

struct PengaturanBerkas {
  // Viewer waits for the host's answers.
  std::chrono::milliseconds batasKirim{30000};                  // "file_kirim"
  std::chrono::milliseconds batasIsi{60000};                    // each "file_isi"
  std::chrono::milliseconds batasAkhir{30000};                  // "file_akhir"
  std::chrono::milliseconds batasTempel{20000};                 // "file_tempel"
  std::chrono::milliseconds batasAmbil{60000};                  // "file_ambil"
  std::chrono::milliseconds batasAmbilSelesai{30 * 60 * 1000};  // a fetch after "file_info"
  // Shortest time between two progress notices of one upload.
  std::chrono::milliseconds jedaKemajuan{1000};

  // Host: offer binary upload chunks in the answer to "file_kirim". Viewer: take up such an
  // offer. Either off keeps the upload in "file_isi" commands.
  bool tawarBiner = true;
  bool jawabBiner = true;

  // Host: wait for one acknowledgement while the fetch window is full.
  std::chrono::milliseconds batasAck{60000};
  // Host: age after which an upload folder in the paste area is removed.
  std::chrono::seconds umurTempel{86400};

  // Unpacking a folder that arrived as ZIP, both ends: the bytes it may write in all, the
  // largest ratio of bytes written to archive bytes (checked once more than bukaRasioDari bytes
  // are written) and the most entries. Past any of them the unpacking fails and nothing stays.
  std::int64_t bukaMaksTotal = std::int64_t{8} << 30;
  std::int64_t bukaMaksRasio = 100;
  std::int64_t bukaRasioDari = std::int64_t{1} << 20;
  std::int64_t bukaMaksEntri = 100000;

  // Host: uploads open plus fetches being sent at once in one session; file commands waiting
  // for the session's file worker.
  int maksTransfer = 8;
  std::size_t antrianPerintah = 64;

  // Viewer: bytes one session may fetch in all; a copied batch announced larger than
  // batasTanyaAmbil waits for the user's click before it is fetched.
  std::int64_t kuotaAmbil = std::int64_t{16} << 30;
  std::int64_t batasTanyaAmbil = std::int64_t{256} << 20;

  // Places; an empty text means the user's own folder found from the environment.
  std::string desktop;     // uploads that are not pasted
  std::string areaTempel;  // parent of the pasted uploads' folders
  std::string unduh;       // the viewer's downloads
  std::string sementara;   // parent of the viewer's temporary archives
};

// The settings both ends use. Safe from any task; a running transfer keeps what it read at start.
void aturPengaturanBerkas(PengaturanBerkas p);
PengaturanBerkas pengaturanBerkas();

}  // namespace kavra

#pragma once
// The input dispatch of the screen service: one event text in, the injection done, and what the
// service itself must still do (reply to a file command, switch displays, mark input active).
#include <cstdint>
#include <string>
#include <string_view>

#include "dasar/atom.h"
#include "dasar/galat.h"
#include "platform/kejadian_tuan.h"

namespace kavra {

struct AkibatKejadian {
  enum class Jenis {
    Dibuang,     // not a valid event; nothing happened and nothing is answered
    TolakFile,   // a file command: answer with teksTolakFile(id)
    PilihLayar,  // a display choice: store `layar` as the chosen index and wake the loop
    Disuntik,    // reached injection (also when nothing was posted): set the input-active
                 // deadline and wake the loop
    Tambahan,    // the viewer's answer to the offer of extra box codes: `kode` holds one bit per
                 // box code it reads (bit n for code n)
    MintaKunci,  // the viewer asks for a keyframe of every video stream
  };
  Jenis jenis = Jenis::Dibuang;
  std::int64_t id = 0;
  std::int32_t layar = 0;
  std::uint32_t kode = 0;
};

// Decodes and dispatches one event. A "tempel" text is cleaned (bersihkanTeksPapan); an empty
// one or one over the size limit (PengaturanSuntik) pastes nothing, another is stored in
// `tempelTerakhir` (when given) before the clipboard changes and pasted. Runs on the calling
// task; a paste blocks it while the clipboard is set and for the paste pause.
AkibatKejadian suntikKejadian(std::string_view json, TeksAtom* tempelTerakhir = nullptr);

// The steps of suntikKejadian one by one, for a reader that queues events between decoding and
// injection. uraiKejadian decodes (a text over the length limit is refused with a log line);
// golongkanKejadian says what a decoded event asks for, without injecting (Disuntik: inject it
// with suntikTerurai).
Hasil<KejadianTuan> uraiKejadian(std::string_view json);
AkibatKejadian golongkanKejadian(const KejadianTuan& k);
void suntikTerurai(const KejadianTuan& k, TeksAtom* tempelTerakhir = nullptr);

// A paste of viewer text in progress, process-wide, so the host's clipboard watch can tell the
// text it replaces from a copy made by the host's user: while one runs, or when one started
// during a look, the watch looks again later. Marks are taken on the task that pastes.
class TandaTempel {
 public:
  TandaTempel();
  ~TandaTempel();
  TandaTempel(const TandaTempel&) = delete;
  TandaTempel& operator=(const TandaTempel&) = delete;
};
// Pastes started so far, and whether one is running now. Any task.
std::uint64_t generasiTempel();
bool tempelBerjalan();

// The JSON text of the "file_galat" answer to a file command with transfer id `id`.
std::string teksTolakFile(std::int64_t id);

}  // namespace kavra

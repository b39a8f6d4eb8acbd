#pragma once
// Penonton: one viewer session. It greets the relay with the partner's code, runs the message
// loop that paints screen frames onto its canvas and acknowledges them, takes in the remote's
// notices, and sends the user's input, quality choices and the stop request.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "dasar/atom.h"
#include "dasar/jembatan_ui.h"
#include "dasar/koneksi.h"
#include "kodek/kanvas.h"
#include "penonton/masukan_penonton.h"
#include "penonton/pengaturan_penonton.h"
#include "penonton/teks_remote.h"
#include "sambung/sambung_tamu.h"
#include "sandi/jabat_penonton.h"
#include "sandi/kenalan.h"

namespace kavra {

class UrusFilePenonton;

// The notice for a clipboard text over the size limit; %s is its size (teksUkuran).
inline constexpr const char* kTeksPapanBesar =
    "Teks yang disalin di komputer itu terlalu besar (%s), tidak dikirim";
// The notice for a local text over the size limit on paste; %s is its size (teksUkuran).
inline constexpr const char* kTeksTempelBesar =
    "Teks di clipboard terlalu besar (%s), tidak ditempel ke komputer itu";

// What a viewer window shows of its session, copied in one step.
struct CuplikanPenonton {
  int lebar = 0, tinggi = 0;  // canvas size; 0 before the first picture
  std::int64_t nomor = 0;     // pictures decoded so far
  bool dapat = false;         // a picture has arrived
  std::string status, selesai, mutu, mutuNama, kursor;
  std::vector<MonitorRemote> monitor;
  int pilihLyr = -2;
  std::string peringatan;
  Waktu peringatanJam{};
  int kbps = 0, fps = 0;
  bool ditutup = false;
  int sandi = 0;              // 0 handshake running, 1 end-to-end encrypted, 2 not encrypted
  std::string periksa;        // the check string of an encrypted session
  bool kunciBerubah = false;  // the partner's key differs from the one remembered
};

// Why a viewer refuses a partner it reached encrypted before and that now answers plainly.
inline constexpr const char* kSandiHilang =
    "Komputer itu dulu tersambung terenkripsi ujung ke ujung, kini tanpa enkripsi. Sesi "
    "dihentikan: mungkin ada yang menyadap di server";

// What a session tells its owner. Called without the session's lock, from the message loop and
// helper tasks, never assumed to be on a UI thread. The owner must not let go of its last
// reference to the session from inside one of these calls.
struct PendengarPenonton {
  std::function<void()> ubah;                      // anything a window shows changed
  std::function<void(const std::string&)> papan;   // text the remote user copied
  std::function<void(const std::string&)> akhir;   // the loop ended, with the end text
  std::function<void(const std::string&)> kursor;  // the remote pointer shape's name
  // The fetched files, each an absolute path in the download folder.
  std::function<void(const std::vector<std::filesystem::path>&)> fileSiap;
};

class Penonton {
 public:
  // Builds the session over an established link: the partner's name and system come from the
  // greeting answer ("komputer", "os", each only when it is a JSON string); an empty name
  // becomes "Komputer " + kode. Touches no connection.
  Penonton(SambunganRelay s, std::string kode, PengaturanPenonton atur = {});
  // Stops the session's helper tasks and joins them; a pending delayed close closes the link at
  // once. Not from inside a listener call (see PendengarPenonton).
  ~Penonton();
  Penonton(const Penonton&) = delete;
  Penonton& operator=(const Penonton&) = delete;

  const std::string& kode() const { return kode_; }          // the partner's code
  const std::string& nama() const { return nama_; }          // the partner's computer name
  const std::string& osTujuan() const { return osTujuan_; }  // the partner's system; may be empty

  // Sets the listener; before jalankan() starts, not afterwards. Unset calls do nothing.
  void dengar(PendengarPenonton d);

  // A consistent copy of what a window shows. Any task.
  CuplikanPenonton cuplikan();
  // A copy of the whole canvas (B G R A rows; empty before the first picture). Any task.
  std::vector<std::uint8_t> salinPiksel();
  // The pixels painted since the previous call, copied out under the lock (rectangles only, or
  // the whole canvas when it is new or mostly changed), with the canvas's picture number. Null
  // when no picture was painted since. Meant for one consumer, the session's window. Any task.
  std::shared_ptr<GambarBaru> ambilGambarBaru();

  // The message loop: runs on the calling task until the session is over, then calls `akhir`
  // once with the end text. Call once.
  void jalankan();
  // The local user ends the session: "remote_henti" now, the link closed tundaTutup later.
  // Any task; later calls do nothing.
  void tutup();
  // Closes the link now: a message loop blocked on a read ends at once. Any task.
  void putuskan();

  // The user's input, each sent as one "remote_input" (write errors are noticed by the loop).
  // Any task.
  void mouse(const KejadianMouse& k);
  void roda(int jumlah);  // multiples of 120; positive scrolls toward the top
  void kunci(const KejadianKunci& k);
  void cad();                // Control+Alt+Delete on the remote
  void pilihMonitor(int n);  // the remote monitor to show: its number, -1 all of them
  // Pastes a text on the remote, cleaned (bersihkanTeksPapan) first; an empty result sends
  // nothing, one over batasTeksPapan sends nothing and shows kTeksTempelBesar instead.
  void tempel(const std::string& teks);
  // Sends one input or file event (a JSON object; keys go out sorted) as "remote_input": the
  // wire form under the typed calls above, and the file transfer's. Any task.
  void kirim(const nlohmann::json& kejadian);
  // Sends one binary upload chunk as a binary "remote_input" (sealed in place in an encrypted
  // session, so `potongan` is changed). False when the link is gone. Any task.
  bool kirimPotongan(std::span<std::uint8_t> potongan);
  // Chooses a quality option ("otomatis", "tetap:N") and sends it as "remote_opsi". Any task.
  void aturMutu(std::string_view opsi);
  // Handles the JSON text of one "remote_teks"; malformed text is ignored.
  void teks(std::string_view isi);

  // File transfer call points. teksFile: a reply or clipboard file notice taken by the file
  // transfer (true) or not; potongFile: one file chunk (first byte 2); kirimFiles: send local
  // paths to be pasted on the remote (runs on the calling task until the batch is over; its
  // notices appear in the window's warning).
  bool teksFile(std::string_view isi, std::string_view jenis);
  void potongFile(const Bita& potongan);
  void kirimFiles(const std::vector<std::filesystem::path>& jalur);
  // The session's file transfer (created on first use); any task.
  std::shared_ptr<UrusFilePenonton> urusFile();
  // Shows a file-transfer notice as the warning and logs it as "penonton file: %s"; any task.
  void kabarFile(const std::string& teks);
  // Shows a notice of this computer's own as the warning and logs it as "penonton: %s"; any
  // task.
  void peringatkan(const std::string& teks);

  const PengaturanPenonton& pengaturan() const { return atur_; }

 private:
  // Counters, atomic: bytes and screen frames received in the current second.
  AngkaAtom byteDetik_;
  AngkaAtom fpsDetik_;
  // The canvas, painted by the message loop.
  Kanvas kanvas_;
  // Guards the canvas and every field below up to `kunciBerubah_`. Never held across a callback or
  // I/O. It is the canvas's own mutex.
  std::mutex& mu_;

  const SambunganRelay s_;
  const std::string kode_;
  const std::string nama_;
  const std::string osTujuan_;

  std::string kursor_;
  std::string status_ = "Menunggu izin dari komputer itu…";
  std::string selesai_;            // end text; empty while running and after a user close
  std::string mutu_ = "otomatis";  // quality option last chosen
  std::string mutuNama_;           // name of the level the remote uses now
  std::vector<MonitorRemote> monitor_;
  int pilihLyr_ = -2;          // the remote's monitor choice; -2 until it reports one
  std::string peringatan_;     // last warning, or the last file-transfer report
  Waktu peringatanJam_{};      // when it arrived
  int kbps_ = 0;               // KiB of frames in the last full second
  int fps_ = 0;                // frames in the last full second
  bool ditutup_ = false;       // the local user closed the session
  int sandi_ = 0;              // 0 handshake running, 1 end-to-end encrypted, 2 not encrypted
  std::string periksa_;        // the check string of an encrypted session
  bool kunciBerubah_ = false;  // the partner's key differs from the one remembered
  bool ujiFile_ = false;       // the test file send has run (message-loop task only)
  // Compact boxes were given up after their stream broke (message-loop task only).
  bool ringkasDilepas_ = false;

  PendengarPenonton dengar_;  // set before the loop starts, then only read

  void tulisJenis(const char* jenis);
  // The session's writer: holds session messages back while the handshake runs, seals them
  // once it is done, and is the link's own writer in a plain session.
  std::shared_ptr<Penulis> keSesi() const { return keSesi_.load(); }
  // Handles one received message; false when it ends the session (teksAkhir then set).
  bool terima(Pesan& p, std::string& teksAkhir);
  // End-to-end steps of the message loop.
  enum class Saring { Lanjut, Diambil, Akhir };
  void mulaiJabat();
  Saring saringSandi(Pesan& p, std::string& teksAkhir);
  bool jawabJabat(std::span<const std::uint8_t> m, std::string& teksAkhir);
  void tanpaSandi();
  void akhiriSandi(const std::string& alasan, std::string& teksAkhir);
  void layar(const Bita& isi);
  // The host offered extra box codes: start a fresh compact stream and say which codes we read.
  void jawabTambahan(std::uint32_t kodeBaca);
  // The box codes this viewer reads now (bit n for code n), of those a host may offer.
  std::uint32_t kodeDibaca() const;
  void tugasStatistik(std::stop_token henti);
  void ingatkanNanti();
  // Puts `teks` in `peringatan_` now, refreshes, and refreshes again once it is over.
  void tampilkanPeringatan(const std::string& teks);
  void mulaiUjiFile();
  void fileSelesai();   // the loop is over: file transfers stop waiting
  void hentikanFile();  // the session object goes: file transfers end and are waited for

  const PengaturanPenonton atur_;

  std::atomic<std::shared_ptr<Penulis>> keSesi_;
  // Message-loop task only: the handshake while it runs, the opening cipher once it is done,
  // and the partner to remember once the first picture shows the host let us in.
  std::optional<JabatPenonton> jabat_;
  std::optional<SandiArah> terima_;
  std::optional<Kenalan> partnerBaru_;

  // Helper tasks owned by the session; guarded by tugasMu_.
  std::mutex tugasMu_;
  std::condition_variable_any tugasCv_;
  std::jthread penutup_;    // the delayed close after tutup()
  std::jthread pengingat_;  // the refresh after a warning
  Waktu ingatPada_ = Waktu::max();
  std::jthread tugasUjiFile_;               // the test file send
  std::shared_ptr<UrusFilePenonton> file_;  // under tugasMu_; ended with the message loop
  bool fileHabis_ = false;                  // under tugasMu_: the message loop has ended
};

// The test file send's paths: REMOTE_KAVRA_UJI_FILE split at every ";" when it and
// REMOTE_KAVRA_DATA are both non-empty now; otherwise nothing.
std::vector<std::string> daftarUjiFile();

// Connects to the partner `kode` as viewer. A refusal keeps the relay's text (and its kind);
// every other error reads "Tidak bisa tersambung ke server Kavra. Periksa internet. (%s)" with
// the cause cut at 80 characters. Blocks; run it off the UI thread. Raising `henti` cuts the
// greeting short.
Hasil<std::shared_ptr<Penonton>> sambungPenonton(const std::string& kode,
                                                 const PengaturanPenonton& atur = {},
                                                 std::stop_token henti = {});

}  // namespace kavra

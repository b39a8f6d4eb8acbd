#pragma once
// AgenTuan: the host agent. It keeps this computer registered at the relay as a host, answers
// pings, turns session requests into running sessions and carries them. It owns everything
// that takes part: the display state, the session table, the end-to-end handshake entries, the
// pending access request, its registration loop thread and its tasks. Its destructor tells the
// viewers, cancels the request, and stops and joins every thread it started.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dasar/antrian.h"
#include "dasar/kelompok_tugas.h"
#include "protokol/pesan.h"
#include "sambung/sambung_tamu.h"
#include "tuan/izin.h"
#include "tuan/jabat_tuan.h"
#include "tuan/pengaturan_tuan.h"
#include "tuan/tampilan_tuan.h"

namespace kavra {

class SesiRemote;

// What the viewers are told when this computer's program closes.
inline constexpr const char* kAlasanDitutup = "Vevize Kavra ditutup di komputer itu";

// What the agent tells its owner. Called from the agent's threads with none of its locks held;
// an implementation must not wait for the agent.
class PendengarTuan {
 public:
  virtual ~PendengarTuan() = default;
  // What the main window shows of the host (cuplikan()) changed.
  virtual void tuanBerubah() = 0;
  // An access request needs the local user: raise the main window (true); it has ended and the
  // window may go back to its normal level (false).
  virtual void mintaPerhatian(bool depan) = 0;
};

class AgenTuan {
 public:
  explicit AgenTuan(PengaturanTuan atur = {});
  // henti().
  ~AgenTuan();
  AgenTuan(const AgenTuan&) = delete;
  AgenTuan& operator=(const AgenTuan&) = delete;

  // Sets who is told about changes (null: nobody). Returns once no call to the previous
  // listener is running, so its owner may then go. Any thread but the listener's calls.
  void aturPendengar(PendengarTuan* p);

  // Starts the registration loop on the agent's own thread. Later calls do nothing.
  void mulai();

  // Stops the loop (closing the relay link cuts a greeting or a wait short), ends the sessions
  // with their notice, cancels a pending request, and stops and joins every task. Returns when
  // all of that is done; later calls return at once. Not from one of the agent's tasks.
  void henti();

  const PengaturanTuan& pengaturan() const { return atur_; }

  // ---- Display state: what the main window shows. Any thread.
  CuplikanTuan cuplikan() const;
  // Sets status and pesan, then tells the listener.
  void aturStatus(const std::string& status, const std::string& pesan);
  // Changes the record in one step under its lock, then tells the listener.
  void ubahTampilan(const std::function<void(CuplikanTuan&)>& f);
  // Applies remoteNama from the session table's change number `versi`; older changes that
  // arrive late are ignored, so the record always ends with the newest table state.
  void terapkanRemoteNama(std::uint64_t versi, const std::string& nama);

  // ---- The access request (one at a time, none while a session is served). Any thread.
  // Asks the local user whether `nama` (session `id`) may watch this computer, showing `ket`.
  // Blocks the calling task until the answer, a cancellation, `batas`, or `henti` raised (a
  // denial). In test mode with REMOTE_KAVRA_UJI_IZIN exactly "1" it grants at once without
  // showing anything, unless `ket.otomatisBoleh` is false.
  [[nodiscard]] JawabanIzin tanyaIzin(const std::string& nama, std::uint64_t id,
                                      std::chrono::milliseconds batas = std::chrono::seconds(60),
                                      const KeteranganIzin& ket = {}, std::stop_token henti = {});
  // The user's answer to the pending request; without one it only tells the listener.
  void jawabIzin(bool izinkan);
  // Cancels the pending request as a denial (no log line); never waits.
  void batalIzin();
  // Cancels the pending request only when it is the one for session `id`, in one step under
  // the lock. Returns whether it did.
  bool batalIzinUntuk(std::uint64_t id);

  // ---- The session table. Any thread.
  // Puts `s` into the table under its ID (replacing an entry with the same ID) and shows its
  // name as the computer being served.
  void daftarkanSesi(std::shared_ptr<SesiRemote> s);
  // Removes `s` when it is the entry under its ID; returns the table's change number and the
  // name to show now, for terapkanRemoteNama (SesiRemote::henti).
  std::optional<std::pair<std::uint64_t, std::string>> lepasSesi(const SesiRemote& s);
  std::shared_ptr<SesiRemote> cariSesi(std::uint64_t id) const;
  std::vector<std::shared_ptr<SesiRemote>> semuaSesi() const;
  // Ends every running session with `alasan`.
  void hentiSemua(const std::string& alasan);

  // Routes one "remote_ack", "remote_opsi", "remote_henti" or "remote_input" from the relay to
  // its session (called in the relay reading task). Handshake messages go to the session's
  // end-to-end entry and encrypted ones are opened first; one that does not open ends the
  // session (or its pending request) with the reason. A "remote_henti" for a request still
  // waiting for the local user cancels that request. Other kinds and unknown IDs are ignored.
  void terimaRemote(Pesan p);

  // Serves one established relay link until reading from it fails (or `henti` is raised, which
  // closes the link). Runs the watchdog beside it; starts a task for each "remote_mulai";
  // routes session messages in this task. Returns the read error.
  Galat layani(const SambunganRelay& link, std::stop_token henti = {});

  // The end-to-end handshake entries of the requests.
  TabelJabat& jabat() { return jabat_; }

  // Starts `f` as one of the agent's tasks; its token is raised when the agent stops.
  void mulaiTugas(std::function<void(std::stop_token)> f);

 private:
  // The registration loop: registers and serves the link, again and again, until `henti`.
  // Waits atur.tungguGagal after an unreachable relay, atur.tungguTolak (atur.tungguDimatikan
  // when the refusal says "dimatikan") after a refusal, atur.tungguPutus after a lost link.
  // Offers the last code as "kode_lama".
  void jalankan(std::stop_token henti);
  std::chrono::milliseconds satuPutaran(std::string& kodeLama, std::stop_token henti);
  void kabari();
  void perhatian(bool depan);
  void jawabDengan(bool izinkan, bool catatBaris);
  std::shared_ptr<Antrian<bool>> ambilTertunda();

  const PengaturanTuan atur_;

  std::mutex pendengarMu_;  // held across each call to the listener
  PendengarTuan* pendengar_ = nullptr;

  // The host display lock: never held across input or output, waits, or the listener.
  mutable std::mutex tampilanMu_;
  CuplikanTuan tampilan_;
  std::shared_ptr<Antrian<bool>> izinJawab_;  // the pending request's answer slot; null if none
  std::uint64_t versiRemote_ = 0;             // last session-table change applied to remoteNama

  // The sessions lock: held only to look up, insert, remove or copy entries.
  mutable std::mutex sesiMu_;
  std::map<std::uint64_t, std::shared_ptr<SesiRemote>> sesi_;
  std::uint64_t versiSesi_ = 0;  // counts every change, to order the remoteNama updates

  TabelJabat jabat_;

  std::mutex hentiMu_;  // serialises mulai() and henti()
  bool dihentikan_ = false;
  // Declared last: destroyed (stopped and joined) before anything they use.
  KelompokTugas tugas_;
  std::jthread putaran_;
};

}  // namespace kavra

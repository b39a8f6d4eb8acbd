#pragma once
// One run of the screen service: the start-up, the capture loop and its pass, and the end.
// layarLayani is the public entry; this class is its implementation.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dasar/galat.h"
#include "dasar/koneksi.h"
#include "kodek/palet_ringkas.h"
#include "kodek/pengatur_otomatis.h"
#include "kodek/susun_bingkai.h"
#include "kodek/video_tuan.h"
#include "layar/pantau_papan.h"
#include "layar/pembaca_layar.h"
#include "layar/pengaturan_layar.h"
#include "platform/platform_asli.h"

namespace kavra {

class LayananLayar {
 public:
  LayananLayar(std::shared_ptr<Koneksi> link, PengaturanLayar atur);
  // Stops capture if it runs, shuts the link down, joins the reader and injecting tasks and
  // releases every key and button the session left pressed.
  ~LayananLayar();
  LayananLayar(const LayananLayar&) = delete;
  LayananLayar& operator=(const LayananLayar&) = delete;

  // Runs the service on the calling task until it ends: success for an orderly end, otherwise
  // the failure that ended it.
  Hasil<void> layani(const std::string& kunci, const std::string& opsi);

 private:
  using Jam = std::chrono::steady_clock;
  // Empty while the service goes on; otherwise how it ends (success for an orderly end).
  using Akhir = std::optional<Hasil<void>>;

  // Start-up after the greeting.
  Akhir mulai();
  // One pass of the loop.
  Akhir putaran();
  // Waits while three frame messages are unacknowledged, then takes the queued
  // acknowledgements. False when the done signal came.
  bool tahanAliran();
  // Restarts capture when the viewer chose another display index; false when that failed.
  bool ikutiPilihanLayar();
  // Follows a resize of the captured display; true when the size changed.
  bool ikutiUkuran();
  // Steps after a take (`baru`: a new picture arrived): full-frame request, change or
  // refinement frame, sending, reference update. An error ends the service with it.
  std::optional<Galat> kirimGambar(const TingkatMutu& t, bool baru);
  void terimaAck();
  void laporMutu(int indeks, const TingkatMutu& t);
  // (Re)starts capture on display `pilih`; on failure sends "galat" and returns false.
  bool mulaiTangkap(std::int32_t pilih);
  // Composes the change frame of this pass; true when any tile changed.
  bool susunUbah(const TingkatMutu& t, HasilSusun& hasil);
  // Composes the refinement frame when it is due; true when it did. With the final quality set
  // it also brings the lossy tiles there, once per still period.
  bool susunHalus(const TingkatMutu& t, HasilSusun& hasil);
  // The pointer's position, asked of the desktop at most once a pass and only when a frame is
  // composed: a pass with nothing to send costs no round trip to the display server.
  std::pair<int, int> kursor();
  // Notes which tiles the viewer now holds lossy after a frame of the tiles in `peta`.
  void catatRugi(const PetaUbah& peta, const HasilSusun& hasil);
  std::optional<Galat> kirimBingkai(const HasilSusun& hasil);
  std::chrono::nanoseconds jedaPutaran(const TingkatMutu& t, Jam::time_point awal) const;
  // Frame interval now: 16 ms while input is active, else one second over the level's fps.
  std::chrono::nanoseconds selang(const TingkatMutu& t) const;
  // The wait at the end of a pass: up to `lama`, ended early by a wake, or by a published
  // picture once the frame interval since the last change frame has passed. True when the done
  // signal came.
  bool tungguGambar(const TingkatMutu& t, std::chrono::nanoseconds lama);
  // Brings the reference frame up to the capture buffer in the tiles just sent.
  void majukanRef();
  // Offers the extra box codes once, just before the first frame; takes the viewer's latest
  // answer.
  void tawarkanTambahan();
  void ikutiTambahan();
  // The box codes offered: copy and compact palette, and video when it is on.
  std::uint32_t tawaran() const;
  // With copies agreed: finds them for this change, applies them to the reference frame (which
  // then holds what the viewer will hold) and clears the tiles they completed from peta_.
  void cariSalinan();
  TambahanSusun tambahan();
  std::chrono::nanoseconds tunda(const TingkatMutu& t) const;
  bool adaKasar() const;
  void lupakanRiwayat();
  void akhiri();

  std::shared_ptr<Koneksi> link_;
  PengaturanLayar atur_;
  Penulis w_;
  Pembaca r_;
  BersamaLayar b_;
  std::jthread pembaca_;
  std::jthread penyuntik_;
  bool papanAda_ = true;  // the session's clipboard can be reached from here
  bool tangkapJalan_ = false;
  bool suntikJalan_ = false;  // the injecting task was started

  std::int32_t layarKini_ = -2;  // chosen index the capture was last started with
  int lebar_ = 0, tinggi_ = 0;
  std::vector<std::uint8_t> buf_;  // capture buffer, reused
  bool bufSah_ = false;            // buf_ holds the last picture taken from this capture
  std::vector<Kotak> ubah_;        // what the last take wrote into buf_
  std::vector<KotakAsli> ubahAsli_;
  // Set by the capture's notice (on its task) before it wakes the loop.
  std::atomic<bool> gambarTerbit_{false};
  std::optional<std::pair<int, int>> kursorPutaran_;  // this pass's pointer position, once asked
  std::vector<std::uint8_t> ref_;                     // reference frame storage, reused
  bool adaRef_ = false;
  PetaUbah kasar_;           // coarse-tile map; empty when missing
  PetaUbah rugi_;            // tiles the viewer holds from a JPEG box; empty when none
  PetaUbah kabur_;           // as rugi_, but kept after the final refresh: never copied from
  bool akhirSudah_ = false;  // the final refresh of this still period was sent
  PetaUbah peta_;            // change map scratch
  PetaUbah petaHalus_;       // refinement map scratch
  bool adaGambar_ = false;
  Jam::time_point ubahTerakhir_;
  int belumAck_ = 0;
  int laporTerakhir_ = -1;
  PengaturOtomatis pengatur_;
  PenyusunBingkai penyusun_;
  // Extra box codes: offered, the last answer seen, and what that answer allows.
  bool tambahanDitawarkan_ = false;
  std::uint32_t jawabDilihat_ = 0;
  bool bolehSalin_ = false;
  bool bolehRingkas_ = false;
  bool bolehVideo_ = false;
  std::uint32_t mintaKunciDilihat_ = 0;
  VideoTuan video_;
  PemampatRingkas ringkas_;
  std::vector<Salinan> salin_;
  std::optional<PantauPapan> papan_;
};

}  // namespace kavra

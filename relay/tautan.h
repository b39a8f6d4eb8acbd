#pragma once
// Tautan: one client link of the relay (plain TCP, TLS, or TLS after the HTTPS upgrade). It runs
// three coroutines on a strand of its own: the reader (handshake, greeting, frames), the writer
// (drains the byte-counted send queue) and the watchdog (handshake limit, silence, ping, slow
// consumer). Its socket, timers and queue are touched only on that strand; other links reach it
// through kirim, tutupSetelahKirim and tutupAsing, which hand the work to the strand in call
// order. The session fields below belong to the relay and are guarded by its registry lock.
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "relay/aliran_tls.h"
#include "relay/bingkai_relay.h"
#include "relay/jenis_dengar.h"
#include "relay/salam.h"

namespace kavra {

class IntiRelay;
class Tautan;

// A session between one host link and one viewer link.
struct Sesi {
  std::uint64_t id = 0;
  std::weak_ptr<Tautan> tuan, penonton;
  // The viewer's "remote_henti" already reached the host; on the viewer's strand only.
  bool hentiTerkirim = false;
};

class Tautan : public std::enable_shared_from_this<Tautan> {
 public:
  using SoketTcp = asio::ip::tcp::socket;
  using SoketTls = asio::ssl::stream<SoketTcp>;
  using Jam = std::chrono::steady_clock;
  using Untai = asio::strand<asio::io_context::executor_type>;

  // `soket` carries the link's strand as its executor. `tls` is used for the TLS and HTTPS kinds
  // and must outlive the link. `lewatProksi`: a trusted proxy's link on the http listener, whose
  // X-Real-IP header names the client.
  // `kepalaProksi`: a trusted proxy's link on a listener behind a TCP load balancer, which
  // starts with a PROXY protocol header naming the client.
  Tautan(IntiRelay& inti, SoketTcp soket, JenisDengar jenis, asio::ssl::context* tls,
         std::uint64_t nomor, bool lewatProksi = false, bool kepalaProksi = false);
  // A link this relay dials to another relay of its group at `tujuan` ("HOST:PORT"), on `untai`,
  // with the dialling end's TLS context `tls` (which must outlive the link).
  Tautan(IntiRelay& inti, Untai untai, asio::ssl::context& tls, std::uint64_t nomor,
         std::string tujuan);

  // Starts the coroutines; the link keeps itself alive until all have ended.
  void mulai();
  // Closes at once (idempotent); the relay forgets the link. On the link's strand only.
  void tutup(const std::string& alasan);
  // tutup from any thread.
  void tutupAsing(const std::string& alasan);
  // Sends what is queued, then closes; frames that arrive meanwhile are discarded. Any thread.
  void tutupSetelahKirim(const std::string& alasan);
  bool tertutup() const { return tertutup_.load(std::memory_order_acquire); }

  // Queues a frame; from any thread, frames from one thread keep their order. A queue that would
  // pass the configured cap closes this link.
  void kirim(BingkaiKirim b);
  void kirimPesan(const Pesan& p);
  // True while the queue (with frames on their way to it) is at or above its mark; producers
  // then wait with tungguLega. Any thread.
  bool penuh() const;
  // On this link's strand: waits until `tujuan` drains below its mark, closes, or this link
  // closes.
  asio::awaitable<void> tungguLega(Tautan& tujuan);

  // Called by the relay when the greeting is accepted: the frame cap follows the role, and pings
  // start unless `ping` is false (a viewer whose pings come from the relay that holds its host).
  void terimaSalam(const Salam& s, bool ping = true);

  std::uint64_t nomor() const { return nomor_; }
  // This relay dialled the link (to another relay of its group).
  bool keluar() const { return keluar_; }
  JenisDengar jenis() const { return jenis_; }
  const std::string& alamat() const { return alamat_; }            // "ip:port" of the peer
  const std::string& kunciAlamat() const { return kunciAlamat_; }  // key of the look-up limit
  std::optional<Peran> peran;  // set once the greeting is accepted
  // Guarded by the relay's registry lock: set before the link is registered, read by others.
  std::string kode;                                                   // host: its computer code
  std::string komputer, os;                                           // from the greeting
  std::unordered_map<std::uint64_t, std::shared_ptr<Sesi>> sesiTuan;  // host: sessions by ID
  std::shared_ptr<Sesi> sesiPenonton;                                 // viewer: its session
  std::uint64_t byteMasuk = 0, byteKeluar = 0;                        // on the strand
  // The client address this link is counted under for the per-address caps (empty: not
  // counted), and whether it counts as not yet greeted. Set before the link starts, then on its
  // strand only.
  std::string kunciBatas;
  bool belumSalam = false;

  // A viewer whose host is on another relay, and the link this relay dialled there for it: each
  // forwards what it reads to the other. Set before either reads a frame, then read on its own
  // strand.
  std::weak_ptr<Tautan> pasangan;
  bool disambung = false;  // the viewer: its frames go to `pasangan`
  // On the dialled link's strand: the viewer's code, whether the other relay admitted it (and
  // under which session ID), and whether the other relay ended it with a frame of its own.
  std::string kodeDicari;
  bool diterima = false, diakhiri = false;
  std::uint64_t idSesiJauh = 0;

 private:
  // True on this link's strand, or anywhere when the relay runs one I/O thread.
  bool diSini() const;
  void kirimDiSini(BingkaiKirim b);
  void tutupSetelahKirimDiSini(const std::string& alasan);
  // Registers `w` to be woken when this link drains; false (nothing registered) when it is not
  // full or closed.
  bool daftarTunggu(const std::weak_ptr<Tautan>& w);
  // Wakes every registered producer (the queue went below its mark, or the link closed).
  void bangunkanPenunggu();
  // bangunkanPenunggu when someone waits and the queue is below its mark.
  void periksaLega();
  asio::awaitable<void> jalankan();
  asio::awaitable<void> penulis();
  asio::awaitable<void> jaga();
  asio::awaitable<bool> jabatTangan();
  // A load balancer's link: reads its PROXY header (and nothing after it), takes the client's
  // address from it and counts it against the per-address caps. False when it is closed.
  asio::awaitable<bool> bacaKepalaProksi();
  // The dialled link: resolves and connects to `tujuan_`.
  asio::awaitable<bool> sambungKeluar();
  asio::awaitable<bool> bacaUpgrade();
  // A trusted proxy's link: the client address from the X-Real-IP header of the upgrade request,
  // counted against the per-address caps. False when a cap is full.
  bool alamatDariProksi(std::string_view kepala);
  asio::awaitable<void> buang();
  // Reads one frame; a binary body may hold `batasBiner` bytes, any other `batasJson`. The body
  // grows as its bytes arrive, each step reserved against the relay's memory budget.
  asio::awaitable<Hasil<BingkaiMasuk>> bacaBingkai(std::size_t batasBiner, std::size_t batasJson);
  // Grows `badan` to at least `perlu` bytes (doubling, at most `panjang`); false when the memory
  // budget refuses.
  bool tumbuh(std::vector<std::uint8_t>& badan, std::size_t perlu, std::size_t panjang);
  asio::awaitable<Hasil<std::size_t>> bacaSebagian(std::uint8_t* ke, std::size_t n);
  asio::awaitable<Hasil<void>> tulisSemua(std::span<const asio::const_buffer> b);
  // Writes `b` without waiting on an idle plain-TCP link; true when bytes are left to queue
  // (`b` is cut to them), false when all went out or the link failed and closed.
  bool tulisLangsung(BingkaiKirim& b);
  SoketTcp& soket();
  std::size_t batasBingkai() const;

  IntiRelay& inti_;
  Untai untai_;
  const bool sebenang_;
  // Plain TCP, TLS for clients, or the links between relays (TLS that moves many records per
  // system call: they carry whole sessions).
  std::variant<SoketTcp, SoketTls, std::unique_ptr<AliranTls>> aliran_;
  JenisDengar jenis_;
  std::uint64_t nomor_;
  const bool lewatProksi_;
  const bool kepalaProksi_ = false;
  bool keluar_ = false;  // set by the constructor only
  std::string tujuan_;
  std::string alamat_, kunciAlamat_;
  std::atomic<bool> tertutup_{false};
  bool akhiri_ = false;        // closing after the queue drains
  bool penulisJalan_ = false;  // the writer runs and the socket is non-blocking (plain TCP)
  std::string alasanAkhir_;

  std::vector<std::uint8_t> buf_;
  std::size_t awal_ = 0, akhir_ = 0;
  std::size_t memoriBaca_ = 0;    // budget reserved by the frame body being read
  std::size_t memoriAliran_ = 0;  // budget reserved by a link between relays for its TLS buffers

  std::deque<BingkaiKirim> antrian_;
  std::atomic<std::size_t> byteAntrian_{0};  // in antrian_; written on the strand
  std::atomic<std::size_t> byteJalan_{0};    // handed over by other threads, not yet queued
  std::mutex muTunggu_;
  std::vector<std::weak_ptr<Tautan>> penunggu_;  // producers waiting for room (muTunggu_)
  std::atomic<bool> adaPenunggu_{false};
  std::vector<std::uint8_t> gabung_;  // TLS: small frames joined into one record

  Jam::time_point terakhir_;      // last complete frame (or the accept)
  Jam::time_point tenggatJabat_;  // end of handshake time; max when done
  Jam::time_point pingBerikut_ = Jam::time_point::max();
  Jam::time_point tenggatAkhir_ = Jam::time_point::max();
  std::optional<Jam::time_point> penuhSejak_;
  asio::steady_timer jaga_, bangun_;
  asio::steady_timer lega_;  // this link as a producer: woken when its target drains
};

}  // namespace kavra

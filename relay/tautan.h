#pragma once
// Tautan: one client link of the relay (plain TCP, TLS, or TLS after the HTTPS upgrade), or a
// link this relay dialled to another relay of its group. It runs three coroutines on a strand of
// its own: the reader (handshake, greeting, frames), the writer and the watchdog (handshake
// limit, silence, ping, slow consumer). The writer alone writes to the socket: kirim, from any
// thread, only queues a frame and wakes it, and it sends what is queued in as few writes as it
// can. The socket, timers and frame reader are touched on the strand only; the send queue is
// guarded by its own lock. The session fields of a link live in the relay's registry.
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
#include <variant>
#include <vector>

#include "relay/aliran_tls.h"
#include "relay/bingkai_relay.h"
#include "relay/jenis_dengar.h"
#include "relay/pembaca_bingkai.h"
#include "relay/salam.h"

namespace kavra {

class IntiRelay;
class Tautan;

// A viewer whose host is on another relay, and the link this relay dialled there for it: each
// forwards what it reads to the other. Set before either reads a frame, then on the owning link's
// strand only.
struct LintasSimpul {
  std::weak_ptr<Tautan> pasangan;
  bool disambung = false;  // the viewer: its frames go to `pasangan`
  // The dialled link: the viewer's code, whether the other relay admitted it (and under which
  // session ID), and whether the other relay ended it with a frame of its own.
  std::string kodeDicari;
  bool diterima = false, diakhiri = false;
  std::uint64_t idSesiJauh = 0;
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
  // Sends what is queued, then closes; frames queued meanwhile are discarded. Any thread.
  void tutupSetelahKirim(const std::string& alasan);
  bool tertutup() const { return tertutup_.load(std::memory_order_acquire); }

  // Queues a frame and wakes the writer; from any thread, frames from one thread keep their
  // order. When the link's strand is free the writer runs at once on the caller's thread (and
  // may close the link there), so the caller holds no lock the closing takes (the registry's).
  // A frame the memory budget refuses, or one that would take the queue past its cap, closes
  // this link.
  void kirim(BingkaiKirim b);
  void kirimPesan(const Pesan& p);
  // True while the queue is at or above its mark; producers then wait with tungguLega. Any
  // thread.
  bool penuh() const;
  // On this link's strand: waits until `tujuan` drains below its mark, closes, or this link
  // closes.
  asio::awaitable<void> tungguLega(Tautan& tujuan);

  // Called by the relay when the greeting is accepted: the frame cap follows the role, and pings
  // start unless `ping` is false (a viewer whose pings come from the relay that holds its host).
  void terimaSalam(const Salam& s, bool ping = true);
  // Set once the greeting is accepted; on the link's strand.
  const std::optional<Peran>& peran() const { return peran_; }

  std::uint64_t nomor() const { return nomor_; }
  // This relay dialled the link (to another relay of its group).
  bool keluar() const { return keluar_; }
  JenisDengar jenis() const { return jenis_; }
  const std::string& alamat() const { return alamat_; }            // "ip:port" of the peer
  const std::string& kunciAlamat() const { return kunciAlamat_; }  // key of the look-up limit
  // Bytes read and written; on the link's strand.
  std::uint64_t byteMasuk() const { return byteMasuk_; }
  std::uint64_t byteKeluar() const { return byteKeluar_; }

  LintasSimpul lintas;

 private:
  // Registers `w` to be woken when this link drains; false (nothing registered) when it is not
  // full or closed.
  bool daftarTunggu(const std::weak_ptr<Tautan>& w);
  // Wakes each producer in `w` on its own strand.
  static void bangunkan(std::vector<std::weak_ptr<Tautan>>& w);
  // With muAntrian_ held: moves the next batch of the queue into `ke`, for one write.
  void ambilKiriman(std::vector<BingkaiKirim>& ke, bool tls);
  // For the writer on plain TCP: what the socket takes now, without waiting; `b` keeps the
  // rest. False, with the reason in `galat`, when the socket failed.
  bool tulisSegera(std::vector<asio::const_buffer>& b, std::string& galat);
  std::string alasanAkhir();
  asio::awaitable<void> jalankan();
  asio::awaitable<void> penulis();
  asio::awaitable<void> jaga();
  // The writer's half-close once the queue drained for tutupSetelahKirim.
  void akhiriKirim();
  // Resumes the waiting writer, if it waits; on the strand.
  void bangunkanPenulis();
  // From any thread: bangunkanPenulis on the strand.
  void bangunkanPenulisAsing();
  // Connects a dialled link, reads a PROXY header, does the TLS handshake. False when closed.
  asio::awaitable<bool> jabatTangan();
  // A load balancer's link: reads its PROXY header (and nothing after it), takes the client's
  // address from it and counts it against the per-address caps. False when it is closed.
  asio::awaitable<bool> bacaKepalaProksi();
  // The dialled link: resolves and connects to `tujuan_`.
  asio::awaitable<bool> sambungKeluar();
  // The upgrade exchange; its answer goes through the writer. False when refused or closed.
  asio::awaitable<bool> bacaUpgrade();
  // A trusted proxy's link: the client address from the X-Real-IP header of the upgrade request,
  // counted against the per-address caps. False when a cap is full.
  bool alamatDariProksi(std::string_view kepala);
  // Reads and drops until the link closes.
  asio::awaitable<void> buang();
  asio::awaitable<Hasil<std::size_t>> bacaSebagian(std::uint8_t* ke, std::size_t n);
  // For the writer (and nothing else): all of `b` onto the stream.
  asio::awaitable<Hasil<void>> tulisSemua(std::span<const asio::const_buffer> b);
  SoketTcp& soket();
  std::size_t batasBingkai() const;

  IntiRelay& inti_;
  Untai untai_;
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
  std::optional<Peran> peran_;
  std::atomic<bool> tertutup_{false};
  std::uint64_t byteMasuk_ = 0, byteKeluar_ = 0;
  std::size_t memoriAliran_ = 0;  // budget reserved by a link between relays for its TLS buffers
  PembacaBingkai pembaca_;
  int bacaSegera_ = 0;  // reads in a row that finished at once (plain TCP)

  // The send queue and what goes with it.
  mutable std::mutex muAntrian_;
  std::deque<BingkaiKirim> antrian_;
  std::atomic<std::size_t> byteAntrian_{0};  // queued or being written; changed under the lock
  std::atomic<bool> akhiri_{false};          // closing once the queue drains; set under the lock
  bool ditolak_ = false;       // a frame was refused: the link is closing, nothing more queues
  bool penulisTidur_ = false;  // the writer waits in tidur_: the next frame wakes it
  std::string alasanAkhir_;
  std::optional<Jam::time_point> penuhSejak_;    // since when the queue is over its mark
  std::vector<std::weak_ptr<Tautan>> penunggu_;  // producers waiting for room

  Jam::time_point terakhir_;      // last complete frame (or the accept)
  Jam::time_point tenggatJabat_;  // end of handshake time; max when done
  Jam::time_point pingBerikut_ = Jam::time_point::max();
  Jam::time_point tenggatAkhir_ = Jam::time_point::max();
  asio::steady_timer jaga_;
  // The writer while it waits for frames: resuming it is one call on the strand. Taken (and
  // resumed) by whoever wakes it.
  struct Tidur {
    virtual ~Tidur() = default;
    virtual void bangun() = 0;
  };
  std::unique_ptr<Tidur> tidur_;
  asio::steady_timer lega_;  // this link as a producer: woken when its target drains
};

}  // namespace kavra

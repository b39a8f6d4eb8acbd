#pragma once
// IntiRelay: the relay's shared state and its rules: greetings, codes, pairing, forwarding in
// order with the session-ID rules, and the notices sent when one side of a session goes. Its
// operations run on the strands of the links they serve, on any of the I/O threads: the registry
// (links with their session fields, codes, sessions, the look-up limit) is guarded by one lock
// that is never held while a frame is sent; the memory budget and the counters are atomic.
#include <asio.hpp>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "relay/alamat_ip.h"
#include "relay/anggaran_memori.h"
#include "relay/batas_cari.h"
#include "relay/bersama_redis.h"
#include "relay/daftar_kode.h"
#include "relay/pengaturan.h"
#include "relay/simpan_kode.h"
#include "relay/statistik.h"
#include "relay/tautan.h"

namespace kavra {

class IntiRelay {
 public:
  IntiRelay(asio::io_context& io, PengaturanRelay atur);

  asio::io_context& io() { return io_; }
  const PengaturanRelay& atur() const { return atur_; }
  const BingkaiKirim& bingkaiPing() const { return ping_; }
  // The peers whose X-Real-IP header is believed on the http listener.
  const DaftarProksi& proksi() const { return proksi_; }

  // Counts a new, not yet greeted link of client address `kunci` (see kunciAlamat) against the
  // per-address caps. False, counting nothing, when a cap is full: the link is to be closed at
  // once. The first refusal of an address is logged, the next only after all its links have
  // gone.
  bool hitungAlamat(const std::string& kunci);
  // The same for a registered link whose client is named only now (by a proxy): counted, the
  // key is kept with the link.
  bool hitungAlamat(const Tautan& t, const std::string& kunci);

  // A new link was accepted; the relay tracks it until lepas. `kunciBatas`: the key it was
  // counted under by hitungAlamat (empty: not counted), as not yet greeted until salam.
  void masuk(const std::shared_ptr<Tautan>& t, std::string kunciBatas = {});
  // The first frame of a link, on its strand. Queues exactly one answer (or, for a viewer whose
  // host is on another relay, hands the greeting on to that relay); false when the link is
  // refused (the caller then closes it after sending).
  asio::awaitable<bool> salam(Tautan& t, const BingkaiMasuk& b);
  // A frame of an admitted link. Returns the link it was forwarded to, if any, so the reader can
  // wait while that link's queue is over its mark.
  std::shared_ptr<Tautan> terima(Tautan& t, const BingkaiMasuk& b);
  // The link closed: its code is freed, its sessions end with the notices to the other side.
  void lepas(Tautan& t, const std::string& alasan);
  // Closes every link (stop).
  void tutupSemua();

  // Takes the codes kept in `s` and keeps every new holder there; before the I/O starts. `s`
  // outlives the I/O.
  void pasangSimpan(SimpanKode& s);

  // Periodic upkeep, on any I/O thread: prunes the look-up limiter and the remembered codes.
  void rawat();

  // Relays that share their codes, before the I/O starts: codes, look-ups and the look-up limit
  // go through `b`, and viewers whose host is on another relay are carried over a link dialled
  // with `tlsKeluar`. Both outlive the I/O.
  void pasangBersama(BersamaRedis& b, asio::ssl::context& tlsKeluar);
  // Renews this relay's entry and its codes' leases; from the upkeep timer, any thread.
  void perbaruiBersama();
  // The relay stops: its entry and remaining codes leave Redis.
  void pergiBersama();

  // The relay-wide memory budget: a link reserves bytes before it buffers them (a frame body it
  // reads, a frame it queues) and gives them back when they are gone. False, reserving nothing,
  // when the reservation would pass the budget.
  bool pesanMemori(std::size_t n) { return memori_.pesan(n); }
  void lepasMemori(std::size_t n) { memori_.lepas(n); }
  AnggaranMemori& anggaran() { return memori_; }

  std::uint64_t nomorBaru() { return ++nomor_; }
  StatistikRelay& statistik() { return stat_; }

 private:
  // A session between one host link and one viewer link; its fields are fixed when it starts
  // but hentiTerkirim, which is guarded by mu_.
  struct Sesi {
    std::uint64_t id = 0;
    std::uint64_t nomorTuan = 0, nomorPenonton = 0;
    std::weak_ptr<Tautan> tuan, penonton;
    bool hentiTerkirim = false;  // the viewer's "remote_henti" already reached the host
  };
  // A link in the registry with its session fields; guarded by mu_.
  struct Terdaftar {
    std::weak_ptr<Tautan> tautan;
    std::string kode;                                                   // host: its computer code
    std::string komputer, os;                                           // from the greeting
    std::unordered_map<std::uint64_t, std::shared_ptr<Sesi>> sesiTuan;  // host: sessions by ID
    std::shared_ptr<Sesi> sesiPenonton;                                 // viewer: its session
    // The client address the link is counted under for the per-address caps (empty: not
    // counted), and whether it still counts as not yet greeted.
    std::string kunciBatas;
    bool belumSalam = false;
  };

  // With mu_ held: the registry entry of `t`, or null once it is forgotten.
  Terdaftar* data(const Tautan& t);
  bool salamTuan(Tautan& t, const Salam& s);
  // The host is registered under `kode`: its answer goes out.
  void siapTuan(Tautan& t, const Salam& s, const std::string& kode);
  // Registers a host under a code claimed in Redis.
  asio::awaitable<bool> salamTuanBersama(Tautan& t, const Salam& s);
  // Claims one of `kandidat` for the host (see BersamaRedis::klaim); nullopt when Redis failed.
  asio::awaitable<std::optional<int>> klaim(const std::vector<std::string>& kandidat,
                                            const std::string& sidik, ModeKlaim mode);
  // Admits a viewer to a host on this relay. `hitungBatas`: the look-up limit is counted here
  // (not when another relay counted it already, or when it was counted in Redis).
  bool salamPenonton(Tautan& t, const Salam& s, bool hitungBatas = true);
  // Finds the viewer's code in Redis and admits the viewer here or hands it on.
  asio::awaitable<bool> salamPenontonBersama(Tautan& t, const Salam& s, const BingkaiMasuk& b);
  // Hands the viewer on to the relay at `alamat` over a link dialled for it.
  bool sambungKeSimpul(Tautan& t, const Salam& s, const BingkaiMasuk& b, const std::string& alamat);
  // A frame from the other relay on a link this relay dialled: to its viewer.
  std::shared_ptr<Tautan> dariSimpul(Tautan& n, const BingkaiMasuk& b);
  // The dialled link `n` closed: its viewer `v` learns why, unless the other relay told it.
  void akhiriPasangan(Tautan& n, Tautan& v);
  void tolak(Tautan& t, const std::string& teks);
  std::shared_ptr<Tautan> dariTuan(Tautan& t, const BingkaiMasuk& b, Pesan p);
  std::shared_ptr<Tautan> dariPenonton(Tautan& t, const BingkaiMasuk& b, Pesan p);
  // Both with mu_ held. akhiriSesi is false when the session had already ended.
  bool akhiriSesi(const std::shared_ptr<Sesi>& s);
  std::uint64_t idSesiBaru();
  // With mu_ held: one link of `kunci` fewer, and one ungreeted fewer when `belumSalam`.
  void kurangiAlamat(const std::string& kunci, bool tautan, bool belumSalam);

  // Links of one client address; the entry goes when both reach zero.
  struct HitungAlamat {
    int tautan = 0, belumSalam = 0;
    bool dicatat = false;  // its refusal was logged
  };

  asio::io_context& io_;
  const PengaturanRelay atur_;
  BingkaiKirim ping_;
  std::atomic<std::uint64_t> nomor_{0};
  StatistikRelay stat_;
  AnggaranMemori memori_;
  const DaftarProksi proksi_;

  std::mutex mu_;                                        // guards what follows
  std::unordered_map<std::uint64_t, Terdaftar> tautan_;  // by link number
  std::unordered_set<std::uint64_t> idSesi_;
  DaftarKode kode_;
  BatasCari cari_;
  std::unordered_map<std::string, HitungAlamat> alamat_;
  SimpanKode* simpan_ = nullptr;
  BersamaRedis* bersama_ = nullptr;
  asio::ssl::context* tlsKeluar_ = nullptr;
};

}  // namespace kavra

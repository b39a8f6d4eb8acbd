#pragma once
// IntiRelay: the relay's shared state and its rules: greetings, codes, pairing, forwarding in
// order with the session-ID rules, and the notices sent when one side of a session goes. Its
// operations run on the strands of the links they serve, on any of the I/O threads: the registry
// (links, codes, session IDs, the look-up limit and the session fields of each link) is guarded
// by one lock that is never held while a frame is sent; the memory budget and the counters are
// atomic.
#include <asio.hpp>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "relay/alamat_ip.h"
#include "relay/batas_cari.h"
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
  // gone. The link then carries the key in kunciBatas with belumSalam set; both are released by
  // salam and lepas.
  bool hitungAlamat(const std::string& kunci);

  // A new link was accepted; the relay tracks it until lepas.
  void masuk(const std::shared_ptr<Tautan>& t);
  // The first frame of a link, decoded. Queues exactly one answer; false when the link is
  // refused (the caller then closes it after sending).
  bool salam(Tautan& t, const Hasil<Pesan>& p);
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

  // The relay-wide memory budget: a link reserves bytes before it buffers them (a frame body it
  // reads, a frame it queues) and gives them back when they are gone. False, reserving nothing,
  // when the reservation would pass the budget.
  bool pesanMemori(std::size_t n);
  void lepasMemori(std::size_t n);

  std::uint64_t nomorBaru() { return ++nomor_; }
  StatistikRelay& statistik() { return stat_; }

 private:
  bool salamTuan(Tautan& t, const Salam& s);
  bool salamPenonton(Tautan& t, const Salam& s);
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
  const std::size_t anggaran_;
  const DaftarProksi proksi_;
  std::atomic<std::size_t> memori_{0};

  std::mutex mu_;  // guards what follows and the session fields of every link
  std::unordered_map<std::uint64_t, std::weak_ptr<Tautan>> tautan_;
  std::unordered_set<std::uint64_t> idSesi_;
  DaftarKode kode_;
  BatasCari cari_;
  std::unordered_map<std::string, HitungAlamat> alamat_;
  SimpanKode* simpan_ = nullptr;
};

}  // namespace kavra

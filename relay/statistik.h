#pragma once
// Counters of the relay, written on its I/O threads and read from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "relay/jenis_dengar.h"

namespace kavra {

// Why the relay refused a greeting or a frame, for the refusal counters.
enum class AlasanTolak {
  Jenis,
  Baca,
  Fitur,
  Kode,
  TakDikenal,
  BatasCari,
  Penuh,
  Toko,
  Kedua,
  Bersama,
  Lain
};
inline constexpr std::size_t kJumlahAlasan = 11;
// The reason of a refusal text the relay sends.
AlasanTolak alasanTolak(const std::string& teks);
// The label of a reason in the metrics ("unknown_code", ...).
const char* namaAlasan(AlasanTolak a);

struct StatistikRelay {
  std::atomic<std::int64_t> tautan{0};    // open links
  std::atomic<std::int64_t> tuan{0};      // registered hosts
  std::atomic<std::int64_t> penonton{0};  // admitted viewers
  std::atomic<std::int64_t> sesi{0};      // running sessions
  std::atomic<std::uint64_t> sesiTotal{0};
  std::atomic<std::uint64_t> tautanTotal{0};
  std::atomic<std::uint64_t> byteMasuk{0};
  std::atomic<std::uint64_t> byteKeluar{0};
  std::atomic<std::uint64_t> dibuang{0};   // frames dropped (unknown kind, foreign session, bad)
  std::atomic<std::int64_t> memori{0};     // bytes held in frames being read and in send queues
  std::atomic<std::int64_t> kodeIngat{0};  // codes kept for their last application ID

  // By listener kind (index JenisDengar): open links and links since start.
  std::array<std::atomic<std::int64_t>, kJumlahDengar> tautanDengar{};
  std::array<std::atomic<std::uint64_t>, kJumlahDengar> tautanDengarTotal{};
  // Frames and bytes forwarded host -> viewer and viewer -> host.
  std::atomic<std::uint64_t> bingkaiKePenonton{0}, byteKePenonton{0};
  std::atomic<std::uint64_t> bingkaiKeTuan{0}, byteKeTuan{0};
  std::array<std::atomic<std::uint64_t>, kJumlahAlasan> tolak{};  // by AlasanTolak
  std::atomic<std::uint64_t> batasCariKena{0};    // addresses that reached the look-up limit
  std::atomic<std::uint64_t> lambatDitutup{0};    // links closed for a queue over its mark too long
  std::atomic<std::uint64_t> batasAlamatKena{0};  // links closed at accept by a per-address cap
  std::atomic<std::int64_t> anggaran{0};          // the memory budget in force

  // Relays sharing their codes: frames and bytes this relay forwarded to and from another relay
  // for its own viewers, Redis commands answered and failed, and whether Redis answers now.
  std::atomic<std::uint64_t> bingkaiKeSimpul{0}, byteKeSimpul{0};
  std::atomic<std::uint64_t> bingkaiDariSimpul{0}, byteDariSimpul{0};
  std::atomic<std::uint64_t> redisPulangPergi{0}, redisGalat{0};
  std::atomic<std::int64_t> redisSehat{-1};  // -1 without Redis
};

// A copy of the counters at one moment.
struct CuplikanStatistik {
  std::int64_t tautan = 0, tuan = 0, penonton = 0, sesi = 0;
  std::uint64_t sesiTotal = 0, tautanTotal = 0, byteMasuk = 0, byteKeluar = 0, dibuang = 0;
  std::int64_t memori = 0, kodeIngat = 0;
};

inline CuplikanStatistik cuplik(const StatistikRelay& s) {
  return {s.tautan.load(),    s.tuan.load(),        s.penonton.load(),  s.sesi.load(),
          s.sesiTotal.load(), s.tautanTotal.load(), s.byteMasuk.load(), s.byteKeluar.load(),
          s.dibuang.load(),   s.memori.load(),      s.kodeIngat.load()};
}

// The statistics log line; bytes since `sebelum` are shown beside the totals.
std::string barisStatistik(const CuplikanStatistik& kini, const CuplikanStatistik& sebelum);

}  // namespace kavra

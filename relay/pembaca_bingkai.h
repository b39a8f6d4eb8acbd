#pragma once
// PembacaBingkai: reads whole frames from one link's byte stream within the relay's memory
// budget. It reads ahead into a small buffer; a larger body is read straight into itself and
// grows as its bytes arrive, each step reserved in the budget first, so a peer that announces a
// large frame and sends it slowly holds only what it has sent. On its link's strand only.
#include <array>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "dasar/galat.h"
#include "relay/anggaran_memori.h"
#include "relay/bingkai_relay.h"

namespace kavra {

class PembacaBingkai {
 public:
  // Reads into [ke, ke + n): at least one byte, or a failure that is final.
  using Sumber =
      std::function<asio::awaitable<Hasil<std::size_t>>(std::uint8_t* ke, std::size_t n)>;

  static constexpr std::size_t kUkuranBuffer = 8192;  // larger bodies are read straight in
  // Bodies up to this size are kept and used again once their frames are sent.
  static constexpr std::size_t kBadanBekasMaks = 256 << 10;
  static constexpr std::size_t kJumlahBekas = 4;
  static constexpr const char* kMemoriPenuh = "memori relay penuh";

  // `anggaran` outlives the reader.
  PembacaBingkai(AnggaranMemori& anggaran, Sumber sumber);
  ~PembacaBingkai() { henti(); }
  PembacaBingkai(const PembacaBingkai&) = delete;
  PembacaBingkai& operator=(const PembacaBingkai&) = delete;

  // One frame: a binary body may hold `batasBiner` bytes, any other `batasJson`. The whole body
  // is handed to the frame and its reservation given back (a queue that takes it reserves it
  // again). Failures are final: a frame over its cap ("bingkai N B melewati batas M B"), the
  // budget refused (kMemoriPenuh), or the stream's own failure.
  asio::awaitable<Hasil<BingkaiMasuk>> baca(std::size_t batasBiner, std::size_t batasJson);

  // For an exchange before the frames (the upgrade request): the bytes read ahead and not yet
  // taken, taking `n` of them, and reading more after them (fails when the stream does or the
  // buffer is full).
  std::string_view ada() const;
  void ambil(std::size_t n);
  asio::awaitable<Hasil<void>> isi();
  // Reads once and drops what it read and what was read ahead; fails when the stream does.
  asio::awaitable<Hasil<void>> buang();

  // The link closed: gives back what the frame being read holds and refuses to grow it again.
  void henti();

 private:
  // Grows `badan` to at least `perlu` bytes (doubling, at most `panjang`); false when the budget
  // refuses or the reader stopped.
  bool tumbuh(BadanRelay& badan, std::size_t perlu, std::size_t panjang);
  // Moves the unread bytes to the front of the buffer.
  void rapatkan();
  // Reads until the buffer holds a whole prefix.
  asio::awaitable<Hasil<void>> bacaPrefix();
  // An empty body for a frame of `panjang` bytes: a kept one that nobody holds any more, or new.
  std::shared_ptr<BadanRelay> badanBaru(std::size_t panjang);
  // Keeps the body of a finished frame for a later one.
  void simpanBekas(const std::shared_ptr<BadanRelay>& badan);

  AnggaranMemori& anggaran_;
  Sumber sumber_;
  std::vector<std::uint8_t> buf_;
  std::size_t awal_ = 0, akhir_ = 0;  // bytes read ahead: [awal_, akhir_)
  std::size_t dipesan_ = 0;           // budget reserved by the body being read
  bool berhenti_ = false;
  // Bodies of earlier frames. A streaming link takes the same few buffers again instead of fresh
  // memory (and fresh pages) for every frame; at most kJumlahBekas x kBadanBekasMaks a link.
  std::array<std::shared_ptr<BadanRelay>, kJumlahBekas> bekas_;
  std::size_t bekasBerikut_ = 0;
};

}  // namespace kavra

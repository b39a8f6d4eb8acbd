#pragma once
// Frames as the relay moves them: read whole (prefix and body) and queued as pieces that share the
// body they were read into, so forwarding copies nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dasar/galat.h"
#include "protokol/bingkai.h"
#include "protokol/pesan.h"

namespace kavra {

// One frame as read from a link.
struct BingkaiMasuk {
  std::array<std::uint8_t, kPanjangPrefix> prefix{};
  std::shared_ptr<std::vector<std::uint8_t>> badan;  // exactly the body length

  std::uint8_t jenis() const { return prefix[4]; }
  std::size_t ukuran() const { return kPanjangPrefix + badan->size(); }
};

// One frame waiting in a send queue: `kepala` followed by `n` bytes of `badan` from `awal`.
struct BingkaiKirim {
  std::vector<std::uint8_t> kepala;
  std::shared_ptr<const std::vector<std::uint8_t>> badan;
  std::size_t awal = 0;
  std::size_t n = 0;

  std::size_t ukuran() const { return kepala.size() + n; }
};

// Decodes a frame like uraiBadan, with bounded cost: a JSON body may hold at most `batasJson`
// bytes and a gzip body expands to at most that many (more is cut off, which then fails as
// JSON), and the JSON is read without building a document (uraiPesanRelay).
Hasil<Pesan> uraiBingkai(const BingkaiMasuk& b, std::size_t batasJson);

// The same bytes again, prefix and body.
BingkaiKirim teruskanUtuh(const BingkaiMasuk& b);

// A JSON frame of `p`; fails only past the frame cap.
Hasil<BingkaiKirim> bingkaiPesan(const Pesan& p);

// The frame `b` (already decoded into `p`) with its ID replaced by `id`: a binary frame keeps
// its payload bytes, a JSON frame is written anew.
Hasil<BingkaiKirim> denganId(const BingkaiMasuk& b, Pesan p, std::uint64_t id);

}  // namespace kavra

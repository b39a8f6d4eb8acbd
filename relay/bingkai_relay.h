#pragma once
// Frames as the relay moves them: read whole (prefix and body) and queued as pieces that share the
// body they were read into, so forwarding copies nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "dasar/galat.h"
#include "protokol/bingkai.h"
#include "protokol/pesan.h"

namespace kavra {

// std::allocator that leaves bytes added by resize() as they are: a frame body is written by the
// read before anyone looks at it, so clearing it first would be wasted work.
template <class T>
struct AlokasiTanpaIsi : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = AlokasiTanpaIsi<U>;
  };
  AlokasiTanpaIsi() = default;
  template <class U>
  AlokasiTanpaIsi(const AlokasiTanpaIsi<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    std::construct_at(p, std::forward<A>(a)...);
  }
};

// The body of a frame the relay read.
using BadanRelay = std::vector<std::uint8_t, AlokasiTanpaIsi<std::uint8_t>>;

// One frame as read from a link.
struct BingkaiMasuk {
  std::array<std::uint8_t, kPanjangPrefix> prefix{};
  std::shared_ptr<BadanRelay> badan;  // exactly the body length

  std::uint8_t jenis() const { return prefix[4]; }
  std::size_t ukuran() const { return kPanjangPrefix + badan->size(); }
};

// One frame waiting in a send queue: `kepala` followed by `n` bytes of `badan` from `awal`.
struct BingkaiKirim {
  std::vector<std::uint8_t> kepala;
  std::shared_ptr<const BadanRelay> badan;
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

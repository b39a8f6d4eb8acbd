#pragma once
// The frame layout. Every frame starts with a 5-byte prefix: the body length L (unsigned 32-bit,
// big-endian) and the frame kind. Kind 0 is a JSON object, kind 1 the same gzip-compressed, kind 2
// a binary message: n (1 byte), the kind name (n bytes), the ID (8 bytes), then the payload.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "dasar/galat.h"
#include "protokol/pesan.h"

namespace kavra {

inline constexpr std::size_t kPanjangPrefix = 5;
inline constexpr std::size_t kBatasBadan = 536'870'912;  // 512 MiB, also the gzip output cap
inline constexpr std::size_t kAmbangGzip = 4096;         // JSON longer than this may be compressed
inline constexpr std::uint8_t kBingkaiJson = 0;
inline constexpr std::uint8_t kBingkaiGzip = 1;
inline constexpr std::uint8_t kBingkaiBiner = 2;

inline std::array<std::uint8_t, kPanjangPrefix> susunPrefix(std::uint32_t panjang,
                                                            std::uint8_t jenis) {
  return {static_cast<std::uint8_t>(panjang >> 24), static_cast<std::uint8_t>(panjang >> 16),
          static_cast<std::uint8_t>(panjang >> 8), static_cast<std::uint8_t>(panjang), jenis};
}

inline std::uint32_t panjangDariPrefix(std::span<const std::uint8_t, kPanjangPrefix> p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// A whole JSON frame, prefix included: gzip at level 1 when the JSON is longer than 4,096 bytes
// and the compressed form is strictly shorter. Fails when the body passes the frame cap.
Hasil<std::vector<std::uint8_t>> bingkaiJson(const Pesan& p);
// The same for JSON text that is already encoded.
Hasil<std::vector<std::uint8_t>> bingkaiDariJson(std::string_view json);

// The head of a binary frame (prefix, n, name, ID), n + 14 bytes; the payload follows it on the
// wire. Fails with "nama jenis terlalu panjang" for names over 255 bytes.
Hasil<std::vector<std::uint8_t>> kepalaBiner(std::string_view jenis, std::uint64_t id,
                                             std::size_t panjangPayload);

// Decodes a frame body of the given kind into a fresh record. A binary payload refers to `badan`
// without a copy.
Hasil<Pesan> uraiBadan(std::uint8_t jenisBingkai,
                       std::shared_ptr<const std::vector<std::uint8_t>> badan);
// The same for a body held by `simpan`, whatever holds it.
Hasil<Pesan> uraiBadan(std::uint8_t jenisBingkai, std::shared_ptr<const void> simpan,
                       std::span<const std::uint8_t> badan);

}  // namespace kavra

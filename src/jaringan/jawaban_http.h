#pragma once
// An HTTP/1.1 response head reader: the status line and the header fields, read from a byte
// stream up to a bounded size. Bytes that arrive behind the head are handed back untouched, so a
// protocol that follows an upgrade loses nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dasar/koneksi.h"

namespace kavra {

struct JawabanHttp {
  std::string proto;   // "HTTP/1.1"
  int kode = 0;        // 101
  std::string status;  // "101 Switching Protocols": the code, a space and the reason phrase
  std::vector<std::pair<std::string, std::string>> kepala;  // fields in arrival order

  // The first value of field `nama` (case-insensitive), or empty.
  std::string nilai(std::string_view nama) const;
};

// Parses a response head: lines ending in "\n" (a "\r" before it is dropped), the status line
// first, then header fields; the blank line that ends the head may be left out. Errors name the
// malformed line.
Hasil<JawabanHttp> uraiJawabanHttp(std::string_view kepala);

struct BacaanHttp {
  JawabanHttp jawaban;
  std::vector<std::uint8_t> sisa;  // bytes read past the blank line
};

// Reads from `r` in reads of at most `potongan` bytes until the blank line that ends the head.
// A head longer than `maks` bytes fails; end of stream before the blank line fails with
// "EOF tak terduga" (or the stream's own end error when nothing came).
Hasil<BacaanHttp> bacaJawabanHttp(AliranBaca& r, std::size_t maks = 64 * 1024,
                                  std::size_t potongan = 4096);

}  // namespace kavra

/*
 * Recognises a load balancer's PROXY header at the start of a byte buffer, choosing version 2 or
 * version 1 by which signature the first bytes match, even when only part of it has arrived. Each
 * reader answers in one of three ways: nullopt while the bytes seen so far cannot settle the
 * header, a KepalaProksi with the header's length (and the client when one is named) once they
 * can, or a failure. No state is kept between calls, so a caller passes the whole buffer again as
 * more bytes arrive.
 */
#include "relay/kepala_proksi.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kavra {
namespace {

constexpr std::array<std::uint8_t, 12> kTanda2 = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                  0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr std::string_view kAwal1 = "PROXY ";
constexpr std::size_t kBaris1Maks = 107;  // with its CRLF

// Compares only the overlap of the two spans, so a buffer shorter than the signature counts as a
// match when it is a prefix of it: "PRO" matches "PROXY ".
bool awalanDari(std::span<const std::uint8_t> b, std::span<const std::uint8_t> tanda) {
  const std::size_t n = std::min(b.size(), tanda.size());
  return std::equal(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), tanda.begin());
}

Hasil<std::optional<KepalaProksi>> versi1(std::span<const std::uint8_t> b) {
  // Only the first kBaris1Maks bytes are searched, so a line whose CRLF lies beyond them is never
  // completed and fails as too long once that many bytes are buffered.
  std::string_view t(reinterpret_cast<const char*>(b.data()), std::min(b.size(), kBaris1Maks));
  const auto akhir = t.find("\r\n");
  if (akhir == std::string_view::npos) {
    if (b.size() >= kBaris1Maks) return gagal("kepala PROXY terlalu panjang");
    return std::optional<KepalaProksi>{};
  }
  KepalaProksi k;
  // Counts the CRLF: for "PROXY UNKNOWN\r\n" the CRLF is found at 13, so panjang is 15.
  k.panjang = akhir + 2;
  std::string_view baris = t.substr(kAwal1.size(), akhir - kAwal1.size());
  auto potong = [&baris] {
    auto spasi = baris.find(' ');
    auto kata = baris.substr(0, spasi);
    baris = spasi == std::string_view::npos ? std::string_view() : baris.substr(spasi + 1);
    return kata;
  };
  const auto keluarga = potong();
  // Whatever follows UNKNOWN is not read; the header is accepted without a client.
  if (keluarga == "UNKNOWN") return std::optional<KepalaProksi>{k};
  if (keluarga != "TCP4" && keluarga != "TCP6") return gagal("kepala PROXY: keluarga tak dikenal");
  const auto asal = potong();
  asio::error_code ec;
  auto a = asio::ip::make_address(std::string(asal), ec);
  // The source address must be of the family the keyword names, so an IPv6 source after TCP4
  // fails. The destination and ports are not checked.
  if (ec || a.is_v4() != (keluarga == "TCP4")) return gagal("kepala PROXY: alamat asal rusak");
  k.klien = a;
  return std::optional<KepalaProksi>{k};
}

Hasil<std::optional<KepalaProksi>> versi2(std::span<const std::uint8_t> b) {
  if (b.size() < 16) return std::optional<KepalaProksi>{};
  // Bytes 12 to 15 of the fixed header: version and command, family, then the big-endian length of
  // what follows.
  const std::uint8_t versiPerintah = b[12], keluarga = b[13];
  const std::size_t panjang = (std::size_t{b[14]} << 8) | b[15];
  if ((versiPerintah >> 4) != 2 || (versiPerintah & 0x0F) > 1) {
    return gagal("kepala PROXY: versi atau perintah tak dikenal");
  }
  // Checked before waiting for the body, so a header that announces too much fails at once: a
  // 600-byte body gives 616 > 536.
  if (16 + panjang > kKepalaProksiMaks) return gagal("kepala PROXY terlalu panjang");
  if (b.size() < 16 + panjang) return std::optional<KepalaProksi>{};
  KepalaProksi k;
  k.panjang = 16 + panjang;
  // LOCAL, and families other than TCP over IPv4 or IPv6, name no client.
  if ((versiPerintah & 0x0F) == 0) return std::optional<KepalaProksi>{k};
  const auto isi = b.subspan(16, panjang);
  if (keluarga == 0x11) {
    // An IPv4 block is 12 bytes; only its first four, the source, are read.
    if (panjang < 12) return gagal("kepala PROXY: alamat terpotong");
    asio::ip::address_v4::bytes_type a;
    std::copy_n(isi.begin(), 4, a.begin());
    k.klien = asio::ip::address_v4(a);
  } else if (keluarga == 0x21) {
    if (panjang < 36) return gagal("kepala PROXY: alamat terpotong");
    asio::ip::address_v6::bytes_type a;
    std::copy_n(isi.begin(), 16, a.begin());
    k.klien = asio::ip::address_v6(a);
  }
  return std::optional<KepalaProksi>{k};
}

}  // namespace

Hasil<std::optional<KepalaProksi>> uraiKepalaProksi(std::span<const std::uint8_t> b) {
  // An empty buffer cannot be judged yet; without this check it would count as a prefix of the
  // version 2 signature.
  if (b.empty()) return std::optional<KepalaProksi>{};
  const std::span<const std::uint8_t> awal1(reinterpret_cast<const std::uint8_t*>(kAwal1.data()),
                                            kAwal1.size());
  if (awalanDari(b, kTanda2)) {
    return b.size() < kTanda2.size() ? Hasil<std::optional<KepalaProksi>>(std::nullopt) : versi2(b);
  }
  if (awalanDari(b, awal1)) {
    return b.size() < awal1.size() ? Hasil<std::optional<KepalaProksi>>(std::nullopt) : versi1(b);
  }
  // Any other first bytes fail, a client's own greeting included.
  return gagal("tautan dari penyeimbang beban tanpa kepala PROXY");
}

}  // namespace kavra

/*
 * Parses an HTTP response head: a status line, then header lines up to a blank line, with CRLF or
 * bare LF line ends and folded continuation lines. bacaJawabanHttp reads from a stream in chunks,
 * scanning only the new lines each time, until the blank line. It then parses the head with
 * uraiJawabanHttp and hands back any bytes read past it.
 */
#include "jaringan/jawaban_http.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dasar/format.h"

namespace kavra {
namespace {

std::string_view potongSpasi(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool karakterToken(unsigned char c) {
  // The token characters allowed in a header name: letters, digits and these symbols.
  return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// "HTTP/1.1", "HTTP/1.0" or "HTTP/d.d".
bool protoSah(std::string_view p) {
  if (p == "HTTP/1.1" || p == "HTTP/1.0") return true;
  // Besides the two usual versions, any one-digit major and minor version is accepted, such as
  // "HTTP/2.0".
  return p.size() == 8 && p.substr(0, 5) == "HTTP/" &&
         std::isdigit(static_cast<unsigned char>(p[5])) && p[6] == '.' &&
         std::isdigit(static_cast<unsigned char>(p[7]));
}

Hasil<void> uraiBarisStatus(std::string_view baris, JawabanHttp& j) {
  auto spasi = baris.find(' ');
  if (spasi == std::string_view::npos) return gagal(susunTeks("jawaban HTTP rusak: %q", baris));
  std::string_view proto = baris.substr(0, spasi);
  std::string_view status = baris.substr(spasi + 1);
  while (!status.empty() && status.front() == ' ') status.remove_prefix(1);
  std::string_view kode = status.substr(0, status.find(' '));
  if (kode.size() != 3 || !std::all_of(kode.begin(), kode.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    return gagal(susunTeks("kode status HTTP rusak: %q", kode));
  }
  if (!protoSah(proto)) return gagal(susunTeks("versi HTTP rusak: %q", proto));
  j.proto = proto;
  // "404" gives 4*100 + 0*10 + 4 = 404.
  j.kode = (kode[0] - '0') * 100 + (kode[1] - '0') * 10 + (kode[2] - '0');
  j.status = status;
  return {};
}

Hasil<void> uraiBarisKepala(std::string_view baris, JawabanHttp& j) {
  // The caller never passes an empty line here, because a blank line ends the head first.
  if (baris.front() == ' ' || baris.front() == '\t') {
    // A folded line continues the previous field.
    if (j.kepala.empty()) return gagal(susunTeks("baris kepala HTTP rusak: %q", baris));
    auto lanjut = potongSpasi(baris);
    // "X: a" followed by the line "  b" gives the value "a b"; a blank continuation adds nothing.
    if (!lanjut.empty()) (j.kepala.back().second += ' ') += lanjut;
    return {};
  }
  auto titikDua = baris.find(':');
  std::string_view nama = baris.substr(0, titikDua);
  if (titikDua == std::string_view::npos || nama.empty() ||
      !std::all_of(nama.begin(), nama.end(),
                   [](char c) { return karakterToken(static_cast<unsigned char>(c)); })) {
    return gagal(susunTeks("baris kepala HTTP rusak: %q", baris));
  }
  // The value is trimmed of spaces and tabs; repeated names are all kept, in arrival order.
  j.kepala.emplace_back(std::string(nama), std::string(potongSpasi(baris.substr(titikDua + 1))));
  return {};
}

// The next line of `s` from `awal` without its line end; npos in `akhir` when incomplete.
std::string_view barisBerikut(std::string_view s, std::size_t awal, std::size_t& akhir) {
  akhir = s.find('\n', awal);
  if (akhir == std::string_view::npos) return {};
  std::string_view b = s.substr(awal, akhir - awal);
  if (!b.empty() && b.back() == '\r') b.remove_suffix(1);
  return b;
}

}  // namespace

// Compares names without regard to ASCII case and returns the first match's value, or an empty
// text when none matches.
std::string JawabanHttp::nilai(std::string_view nama) const {
  for (const auto& [k, v] : kepala) {
    if (k.size() == nama.size() && std::equal(k.begin(), k.end(), nama.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return v;
    }
  }
  return {};
}

Hasil<JawabanHttp> uraiJawabanHttp(std::string_view teks) {
  JawabanHttp j;
  std::size_t awal = 0;
  bool pertama = true;
  while (awal < teks.size()) {
    std::size_t akhir;
    std::string_view baris = barisBerikut(teks, awal, akhir);
    // The last line may lack a newline; it is taken as it is, and the loop ends after it.
    if (akhir == std::string_view::npos) {
      baris = teks.substr(awal);
      if (!baris.empty() && baris.back() == '\r') baris.remove_suffix(1);
      akhir = teks.size();
    }
    if (pertama) {
      if (auto r = uraiBarisStatus(baris, j); !r) return gagal(r.error());
      pertama = false;
    } else if (baris.empty()) {
      // A blank line ends the head; anything after it is ignored.
      break;
    } else if (auto r = uraiBarisKepala(baris, j); !r) {
      return gagal(r.error());
    }
    awal = akhir + 1;
  }
  // Empty text has no status line and is an error.
  if (pertama) return gagal("jawaban HTTP kosong");
  return j;
}

Hasil<BacaanHttp> bacaJawabanHttp(AliranBaca& r, std::size_t maks, std::size_t potongan) {
  potongan = std::max<std::size_t>(potongan, 1);
  std::vector<std::uint8_t> data;
  std::size_t awalBaris = 0;
  bool pertama = true;
  for (;;) {
    // The view is rebuilt on every round because resize may move the buffer.
    std::string_view s(reinterpret_cast<const char*>(data.data()), data.size());
    for (;;) {
      std::size_t akhir;
      std::string_view baris = barisBerikut(s, awalBaris, akhir);
      if (akhir == std::string_view::npos) break;
      // A line ending at or past maks stops the read, even if more data would complete the head.
      if (akhir >= maks) return gagal("kepala jawaban HTTP terlalu panjang");
      // The first line is never taken as the end of the head, even if it is empty; uraiJawabanHttp
      // then rejects it as a status line.
      if (!pertama && baris.empty()) {
        auto j = uraiJawabanHttp(s.substr(0, akhir + 1));
        if (!j) return gagal(j.error());
        BacaanHttp hasil{std::move(*j), {}};
        // Bytes already read past the blank line, such as the start of the body, go back to the
        // caller.
        hasil.sisa.assign(data.begin() + static_cast<std::ptrdiff_t>(akhir + 1), data.end());
        return hasil;
      }
      pertama = false;
      awalBaris = akhir + 1;
    }
    if (data.size() >= maks) return gagal("kepala jawaban HTTP terlalu panjang");
    std::size_t lama = data.size();
    // The buffer grows by one chunk and is shrunk again to the count actually read.
    data.resize(lama + potongan);
    auto n = r.baca(std::span<std::uint8_t>(data.data() + lama, potongan));
    if (!n) {
      // End of stream before any byte passes the stream's own error through; after some bytes it
      // becomes "EOF tak terduga", still of kind AkhirAliran.
      if (n.error().jenis == JenisGalat::AkhirAliran && lama > 0) {
        return gagal("EOF tak terduga", JenisGalat::AkhirAliran);
      }
      return gagal(n.error());
    }
    data.resize(lama + *n);
  }
}

}  // namespace kavra

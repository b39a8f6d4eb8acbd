/*
 * Reads an HTTP/1.1 request head by hand and decides whether it asks for the relay's protocol
 * upgrade, then renders the response text. akhirKepalaHttp finds where the head ends.
 * periksaUpgrade checks the request line and the headers and returns a status code. nilaiKepala
 * extracts one header value. jawabanHttp turns a status into the full response. Header names and
 * list tokens are compared after ASCII lowercasing with kecil.
 */
#include "relay/upgrade_http.h"

#include <cctype>
#include <string>

#include "dasar/teks.h"

namespace kavra {
namespace {

std::string kecil(std::string_view s) {
  std::string t(s);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// Optional white space around a header value or a list item: spaces and tabs only.
std::string_view rapikanHttp(std::string_view s) { return rapikan(s, " \t"); }

// True when the comma-separated header value holds `token` (case-insensitive).
bool adaToken(std::string_view nilai, std::string_view token) {
  // Empty list items, as in "a,,b", trim to nothing and never match. For example, "keep-alive,
  // Upgrade" matches "upgrade" on its second item.
  while (!nilai.empty()) {
    auto koma = nilai.find(',');
    auto bagian = rapikanHttp(nilai.substr(0, koma));
    if (kecil(bagian) == token) return true;
    if (koma == std::string_view::npos) break;
    nilai.remove_prefix(koma + 1);
  }
  return false;
}

// Any status not listed is sent with the reason "Error".
std::string_view alasan(int status) {
  switch (status) {
    case 101:
      return "Switching Protocols";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 426:
      return "Upgrade Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Error";
  }
}

}  // namespace

std::size_t akhirKepalaHttp(std::string_view data) {
  auto i = data.find("\r\n\r\n");
  // Adding 4 points past the blank line: for "GET / HTTP/1.1\r\n\r\n", find returns 14 and the
  // result is 18, the whole length.
  return i == std::string_view::npos ? i : i + 4;
}

int periksaUpgrade(std::string_view kepala) {
  auto baris = kepala.find("\r\n");
  if (baris == std::string_view::npos) return 400;
  std::string_view awal = kepala.substr(0, baris);
  auto s1 = awal.find(' ');
  auto s2 = s1 == std::string_view::npos ? s1 : awal.find(' ', s1 + 1);
  // The request line must have exactly two spaces; one space or three gives 400.
  if (s2 == std::string_view::npos || awal.find(' ', s2 + 1) != std::string_view::npos) return 400;
  std::string_view metode = awal.substr(0, s1);
  std::string_view target = awal.substr(s1 + 1, s2 - s1 - 1);
  std::string_view versi = awal.substr(s2 + 1);
  // Other HTTP/1.x versions get 426; any other version text gets 400.
  if (versi != "HTTP/1.1") return versi.starts_with("HTTP/1.") ? 426 : 400;
  bool upgrade = false, connection = false;
  std::string_view sisa = kepala.substr(baris + 2);
  while (!sisa.empty()) {
    auto akhir = sisa.find("\r\n");
    // A header line without its CRLF is malformed; a complete head always ends with an empty line.
    if (akhir == std::string_view::npos) return 400;
    std::string_view h = sisa.substr(0, akhir);
    sisa.remove_prefix(akhir + 2);
    if (h.empty()) break;
    auto titik = h.find(':');
    if (titik == std::string_view::npos || titik == 0) return 400;
    std::string nama = kecil(h.substr(0, titik));
    // White space inside the name, such as "Host :", is rejected.
    if (nama.find_first_of(" \t") != std::string::npos) return 400;
    std::string_view nilai = rapikanHttp(h.substr(titik + 1));
    // Repeated Upgrade or Connection headers accumulate, so the token may appear in any one of
    // them.
    if (nama == "upgrade") upgrade = upgrade || adaToken(nilai, kProtokolUpgrade);
    if (nama == "connection") connection = connection || adaToken(nilai, "upgrade");
  }
  // The method, path and upgrade checks run only after every header has parsed, so a malformed
  // header gives 400 whatever the method; among the rest, 405 comes before 404, and 404 before
  // 426.
  if (metode != "GET") return 405;
  // Any query string is cut off before the path is compared.
  if (target.substr(0, target.find('?')) != kJalurUpgrade) return 404;
  if (!upgrade || !connection) return 426;
  return 101;
}

std::optional<std::string> nilaiKepala(std::string_view kepala, std::string_view nama) {
  const std::string dicari = kecil(nama);
  auto baris = kepala.find("\r\n");
  // Skips the request line first. The first header that matches wins, and a last line without CRLF
  // is still examined.
  while (baris != std::string_view::npos) {
    kepala.remove_prefix(baris + 2);
    baris = kepala.find("\r\n");
    std::string_view h = kepala.substr(0, baris);
    auto titik = h.find(':');
    if (titik != std::string_view::npos && kecil(h.substr(0, titik)) == dicari) {
      return std::string(rapikanHttp(h.substr(titik + 1)));
    }
  }
  return std::nullopt;
}

std::string jawabanHttp(int status) {
  std::string kode = std::to_string(status);
  std::string t = "HTTP/1.1 " + kode + " " + std::string(alasan(status)) + "\r\n";
  if (status == 101) {
    return t + "Connection: Upgrade\r\nUpgrade: " + kProtokolUpgrade + "\r\n\r\n";
  }
  std::string badan = kode + " " + std::string(alasan(status)) + "\n";
  // A 426 tells the client which protocol to upgrade to.
  if (status == 426) t += std::string("Upgrade: ") + kProtokolUpgrade + "\r\n";
  // Content-Length counts the body; for 404, "404 Not Found\n" is 14 bytes.
  return t + "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(badan.size()) + "\r\nConnection: close\r\n\r\n" + badan;
}

}  // namespace kavra

#pragma once
// The URL form of a relay address ("https://host[:port]/path?query"): just what dialing and the
// upgrade request need.
#include <string>
#include <string_view>

#include "dasar/galat.h"

namespace kavra {

struct UrlRelay {
  std::string skema;     // lower case, such as "https"
  std::string host;      // the host part as written, with its port when it has one
  std::string namaHost;  // the host name without port and brackets
  std::string port;      // empty when the URL names none
  std::string target;    // request target: escaped path ("/" when empty), "?" and the query
};

// Parses an absolute URL. Fails (with a short reason) on a missing scheme or authority, a
// control character, a bad percent escape, a port that is not a number or a malformed host.
Hasil<UrlRelay> uraiUrlRelay(std::string_view teks);

}  // namespace kavra

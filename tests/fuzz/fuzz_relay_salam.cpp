// Fuzzes what the relay does with a link's first bytes: the HTTPS upgrade request (first input
// byte odd) or a stream of frames (even): the frame cap, decoding, the greeting check, code
// registration with the offered previous code, and re-labelling a frame with a session ID.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "protokol/bingkai.h"
#include "relay/bingkai_relay.h"
#include "relay/daftar_kode.h"
#include "relay/salam.h"
#include "relay/upgrade_http.h"

namespace {

using namespace kavra;

void upgrade(std::string_view data) {
  auto akhir = akhirKepalaHttp(data.substr(0, kBatasKepalaHttp));
  if (akhir == std::string_view::npos) return;
  int status = periksaUpgrade(data.substr(0, akhir));
  if (status != 101 && status != 400 && status != 404 && status != 405 && status != 426) {
    __builtin_trap();
  }
  (void)jawabanHttp(status).size();
}

void bingkai(const std::uint8_t* data, std::size_t n) {
  constexpr std::size_t kBatas = 1 << 20;
  std::uint32_t acak = 0;
  DaftarKode kode([&acak] { return acak++ % 1'000'000u; });
  bool pertama = true;
  while (n >= kPanjangPrefix) {
    BingkaiMasuk b;
    std::memcpy(b.prefix.data(), data, kPanjangPrefix);
    std::size_t panjang = panjangDariPrefix(b.prefix);
    if (panjang > kBatas || panjang > n - kPanjangPrefix) return;
    b.badan = std::make_shared<BadanRelay>(data + kPanjangPrefix, data + kPanjangPrefix + panjang);
    data += kPanjangPrefix + panjang;
    n -= kPanjangPrefix + panjang;
    auto p = uraiBingkai(b, kBatas);
    if (!p) continue;
    if (pertama) {
      pertama = false;
      auto s = periksaSalam(*p);
      if (s && s->peran == Peran::Tuan) {
        auto k = kode.daftar(1, s->toko, s->kodeLama);
        if (k && !kodeSah(*k)) __builtin_trap();
      }
      continue;
    }
    auto f = denganId(b, *p, 0x0102030405060708ull);
    if (!f) continue;
    if (f->n > 0 && f->awal + f->n != b.badan->size()) __builtin_trap();
    (void)teruskanUtuh(b).ukuran();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t n) {
  if (n == 0) return 0;
  if (data[0] & 1) {
    upgrade(std::string_view(reinterpret_cast<const char*>(data + 1), n - 1));
  } else {
    bingkai(data + 1, n - 1);
  }
  return 0;
}

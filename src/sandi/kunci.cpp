/*
 * Wraps OpenSSL's X25519 calls: raw 32-byte keys become EVP_PKEY objects held in unique_ptrs, so
 * each return path frees them, and results come back as raw bytes. buatPasanganKunci draws a
 * random scalar and gets its public half from publikDari; sepakatiKunci derives the shared secret;
 * secrets abandoned on failure are cleared with hapusRahasia.
 */
#include "sandi/kunci.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace kavra {
namespace {

struct HapusPkey {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct HapusPkeyCtx {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, HapusPkey>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, HapusPkeyCtx>;

Pkey pkeyRahasia(const Kunci32& rahasia) {
  return Pkey(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, rahasia.data(), rahasia.size()));
}

// -1 marks a non-hex character, and dariHeksa32 then rejects the whole string.
int nilaiHeksa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Hasil<PasanganKunci> buatPasanganKunci() {
  PasanganKunci p;
  if (RAND_priv_bytes(p.rahasia.data(), static_cast<int>(p.rahasia.size())) != 1) {
    return gagal("pembangkit acak gagal membuat kunci");
  }
  auto pub = publikDari(p.rahasia);
  if (!pub) {
    // The random scalar is wiped before the error is returned, so no secret stays in the discarded
    // pair.
    hapusRahasia(p.rahasia);
    return gagal(pub.error());
  }
  p.publik = *pub;
  return p;
}

Hasil<Kunci32> publikDari(const Kunci32& rahasia) {
  Pkey k = pkeyRahasia(rahasia);
  Kunci32 pub{};
  std::size_t n = pub.size();
  // n carries the buffer size in and the written length out; anything but 32 counts as failure.
  if (!k || EVP_PKEY_get_raw_public_key(k.get(), pub.data(), &n) != 1 || n != pub.size()) {
    return gagal("kunci X25519 tidak bisa dibuat");
  }
  return pub;
}

Hasil<Kunci32> sepakatiKunci(const Kunci32& rahasia, const Kunci32& publik) {
  Pkey kita = pkeyRahasia(rahasia);
  Pkey lawan(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, publik.data(), publik.size()));
  if (!kita || !lawan) return gagal("kunci X25519 tidak sah");
  PkeyCtx ctx(EVP_PKEY_CTX_new(kita.get(), nullptr));
  Kunci32 hasil{};
  std::size_t n = hasil.size();
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
      EVP_PKEY_derive_set_peer(ctx.get(), lawan.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), hasil.data(), &n) != 1 || n != hasil.size()) {
    // Clears whatever partial output the derive may have left before reporting failure.
    hapusRahasia(hasil);
    return gagal("kunci publik lawan ditolak");
  }
  return hasil;
}

std::optional<Kunci32> dariHeksa32(std::string_view t) {
  Kunci32 k{};
  if (t.size() != k.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < k.size(); ++i) {
    int a = nilaiHeksa(t[2 * i]);
    int b = nilaiHeksa(t[2 * i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    // Character 2i gives the high nibble and 2i+1 the low one, e.g. "a5" becomes 0xA5.
    k[i] = static_cast<std::uint8_t>((a << 4) | b);
  }
  return k;
}

void hapusRahasia(std::span<std::uint8_t> b) {
  if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
}

}  // namespace kavra

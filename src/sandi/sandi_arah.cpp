#include "sandi/sandi_arah.h"

#include <openssl/evp.h>

#include <climits>
#include <limits>

namespace kavra {

struct SandiArah::Ctx {
  EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
  bool berkunci = false;  // cipher and key are set: later messages change only the nonce
  ~Ctx() { EVP_CIPHER_CTX_free(p); }
};

namespace {

constexpr std::uint64_t kNonceHabis = std::numeric_limits<std::uint64_t>::max();

std::array<std::uint8_t, 12> susunNonce(std::uint64_t n) {
  std::array<std::uint8_t, 12> iv{};
  for (int i = 0; i < 8; ++i) iv[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  return iv;
}

// Feeds `isi` through the cipher in place, in pieces an int can count.
bool alirkan(EVP_CIPHER_CTX* c, std::span<std::uint8_t> isi) {
  constexpr std::size_t kPotong = std::size_t{1} << 30;
  while (!isi.empty()) {
    std::size_t m = std::min(isi.size(), kPotong);
    int keluar = 0;
    if (EVP_CipherUpdate(c, isi.data(), &keluar, isi.data(), static_cast<int>(m)) != 1 ||
        static_cast<std::size_t>(keluar) != m) {
      return false;
    }
    isi = isi.subspan(m);
  }
  return true;
}

// Starts one message. The cipher and key are set once per context; after that only the nonce
// is, which spares the per-message look-up of the cipher.
bool mulai(EVP_CIPHER_CTX* c, bool& berkunci, const Kunci32& k, std::uint64_t n, int enc,
           std::span<const std::uint8_t> ad) {
  auto iv = susunNonce(n);
  if (!berkunci) {
    if (EVP_CipherInit_ex(c, EVP_chacha20_poly1305(), nullptr, k.data(), iv.data(), enc) != 1) {
      return false;
    }
    berkunci = true;
  } else if (EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, iv.data(), enc) != 1) {
    return false;
  }
  while (!ad.empty()) {
    std::size_t m = std::min<std::size_t>(ad.size(), INT_MAX);
    int keluar = 0;
    if (EVP_CipherUpdate(c, nullptr, &keluar, ad.data(), static_cast<int>(m)) != 1) return false;
    ad = ad.subspan(m);
  }
  return true;
}

}  // namespace

SandiArah::SandiArah(const Kunci32& k) : k_(k), ctx_(std::make_unique<Ctx>()) {}
SandiArah::SandiArah(SandiArah&&) noexcept = default;
SandiArah& SandiArah::operator=(SandiArah&& o) noexcept {
  if (this != &o) {
    hapusRahasia(k_);
    k_ = o.k_;
    n_ = o.n_;
    ctx_ = std::move(o.ctx_);
  }
  return *this;
}
SandiArah::~SandiArah() { hapusRahasia(k_); }

Hasil<void> SandiArah::kunci(std::span<const std::uint8_t> ad, std::span<std::uint8_t> isi,
                             std::span<std::uint8_t, kTag> tag) {
  if (n_ == kNonceHabis) return gagal("nonce sandi habis; sesi harus dibuat baru");
  EVP_CIPHER_CTX* c = ctx_ ? ctx_->p : nullptr;
  int keluar = 0;
  if (!c || !mulai(c, ctx_->berkunci, k_, n_, 1, ad) || !alirkan(c, isi) ||
      EVP_CipherFinal_ex(c, nullptr, &keluar) != 1 ||
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, kTag, tag.data()) != 1) {
    return gagal("enkripsi gagal");
  }
  ++n_;
  return {};
}

Hasil<void> SandiArah::buka(std::span<const std::uint8_t> ad, std::span<std::uint8_t> isi,
                            std::span<const std::uint8_t, kTag> tag) {
  if (n_ == kNonceHabis) return gagal("nonce sandi habis; sesi harus dibuat baru");
  EVP_CIPHER_CTX* c = ctx_ ? ctx_->p : nullptr;
  // OpenSSL takes the expected tag through a non-const pointer but only reads it.
  std::array<std::uint8_t, kTag> t;
  std::copy(tag.begin(), tag.end(), t.begin());
  int keluar = 0;
  if (!c || !mulai(c, ctx_->berkunci, k_, n_, 0, ad) || !alirkan(c, isi) ||
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, kTag, t.data()) != 1 ||
      EVP_CipherFinal_ex(c, nullptr, &keluar) != 1) {
    return gagal("bingkai terenkripsi tidak sah (rusak, diulang atau tidak berurutan)");
  }
  ++n_;
  return {};
}

}  // namespace kavra

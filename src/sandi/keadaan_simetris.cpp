/*
 * Holds the handshake's chaining key ck, its hash h and an optional cipher. campurHash folds data
 * into h with SHA-256, and campurKunci runs hkdf2 on ck to get a new ck and a fresh cipher key.
 * sandikanDanHash and bukaDanHash encrypt or open under that cipher with h as extra input, then
 * hash the ciphertext. pisah runs hkdf2 once more with no input to get the two transport keys.
 */
#include "sandi/keadaan_simetris.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace kavra {
namespace {

Kunci32 hmac(const Kunci32& kunci, std::span<const std::uint8_t> a,
             std::span<const std::uint8_t> b = {}) {
  Kunci32 keluar{};
  unsigned int n = 0;
  // The two inputs are joined in one buffer, wiped afterwards, because HMAC is called once over
  // both.
  std::vector<std::uint8_t> data(a.begin(), a.end());
  data.insert(data.end(), b.begin(), b.end());
  HMAC(EVP_sha256(), kunci.data(), static_cast<int>(kunci.size()), data.data(), data.size(),
       keluar.data(), &n);
  hapusRahasia(data);
  return keluar;
}

}  // namespace

std::pair<Kunci32, Kunci32> hkdf2(const Kunci32& ck, std::span<const std::uint8_t> ikm) {
  Kunci32 temp = hmac(ck, ikm);
  static constexpr std::uint8_t kSatu[] = {0x01};
  static constexpr std::uint8_t kDua[] = {0x02};
  Kunci32 o1 = hmac(temp, kSatu);
  // The second output chains the first: HMAC(temp, o1 || 0x02).
  Kunci32 o2 = hmac(temp, o1, kDua);
  hapusRahasia(temp);
  return {o1, o2};
}

KeadaanSimetris::KeadaanSimetris(std::string_view namaProtokol) {
  // A name of 32 bytes or fewer is copied and left zero-padded by h_'s initializer; a longer one
  // is hashed.
  if (namaProtokol.size() <= h_.size()) {
    std::copy(namaProtokol.begin(), namaProtokol.end(), h_.begin());
  } else {
    EVP_Digest(namaProtokol.data(), namaProtokol.size(), h_.data(), nullptr, EVP_sha256(), nullptr);
  }
  ck_ = h_;
}

KeadaanSimetris::~KeadaanSimetris() { hapusRahasia(ck_); }

void KeadaanSimetris::campurHash(std::span<const std::uint8_t> data) {
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  EVP_DigestInit_ex(c, EVP_sha256(), nullptr);
  EVP_DigestUpdate(c, h_.data(), h_.size());
  EVP_DigestUpdate(c, data.data(), data.size());
  EVP_DigestFinal_ex(c, h_.data(), nullptr);
  EVP_MD_CTX_free(c);
}

Hasil<void> KeadaanSimetris::campurKunci(std::span<const std::uint8_t> ikm) {
  auto [ck, k] = hkdf2(ck_, ikm);
  ck_ = ck;
  cs_.emplace(k);
  hapusRahasia(ck);
  hapusRahasia(k);
  return {};
}

Hasil<void> KeadaanSimetris::sandikanDanHash(std::span<const std::uint8_t> isi,
                                             std::vector<std::uint8_t>& keluar) {
  std::size_t awal = keluar.size();
  keluar.insert(keluar.end(), isi.begin(), isi.end());
  if (cs_) {
    keluar.resize(keluar.size() + SandiArah::kTag);
    auto badan = std::span(keluar).subspan(awal, isi.size());
    auto tag = std::span(keluar).subspan(awal + isi.size()).first<SandiArah::kTag>();
    // The tag is computed against h before h absorbs the ciphertext, so both sides must hash in
    // the same order.
    if (auto r = cs_->kunci(h_, badan, tag); !r) return r;
  }
  campurHash(std::span(keluar).subspan(awal));
  return {};
}

Hasil<std::vector<std::uint8_t>> KeadaanSimetris::bukaDanHash(std::span<const std::uint8_t> sandi) {
  if (!cs_) {
    std::vector<std::uint8_t> isi(sandi.begin(), sandi.end());
    campurHash(sandi);
    return isi;
  }
  if (sandi.size() < SandiArah::kTag) return gagal("pesan jabat tangan terlalu pendek");
  std::size_t n = sandi.size() - SandiArah::kTag;
  std::vector<std::uint8_t> isi(sandi.begin(), sandi.begin() + static_cast<std::ptrdiff_t>(n));
  auto tag = sandi.subspan(n).first<SandiArah::kTag>();
  // On a bad tag h is left unchanged, and JabatXX marks the handshake failed.
  if (auto r = cs_->buka(h_, isi, tag); !r) {
    return gagal("jabat tangan gagal: pesan lawan tidak sah");
  }
  campurHash(sandi);
  return isi;
}

std::pair<Kunci32, Kunci32> KeadaanSimetris::pisah() const { return hkdf2(ck_, {}); }

}  // namespace kavra

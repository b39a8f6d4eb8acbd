/*
 * Runs one side of the three XX messages as a step counter. tulis and baca check the turn from
 * langkah_ and the role, and hand the work to tulisLangkah or bacaLangkah. They advance langkah_
 * on success; any failure sets rusak_, which blocks every later call. Each step hashes ephemeral
 * keys into h and mixes Diffie-Hellman results into the chaining key through KeadaanSimetris,
 * which encrypts static keys and payloads once a key exists. pisah derives one cipher per
 * direction from the final chaining key.
 */
#include "sandi/jabat_xx.h"

#include <openssl/rand.h>

namespace kavra {
namespace {

constexpr std::string_view kNamaProtokol = "Noise_XX_25519_ChaChaPoly_SHA256";
constexpr std::size_t kDh = 32;

Kunci32 acakKunci() {
  Kunci32 k{};
  RAND_bytes(k.data(), static_cast<int>(k.size()));
  return k;
}

}  // namespace

// The prolog is hashed right after the protocol name, so unequal prologs give unequal h and the
// first encrypted message fails its tag.
JabatXX::JabatXX(bool pemrakarsa, const PasanganKunci& s, std::string_view prolog)
    : pemrakarsa_(pemrakarsa), ss_(kNamaProtokol), s_(s) {
  ss_.campurHash(std::span(reinterpret_cast<const std::uint8_t*>(prolog.data()), prolog.size()));
}

JabatXX::~JabatXX() {
  hapusRahasia(s_.rahasia);
  if (e_) hapusRahasia(e_->rahasia);
}

Hasil<JabatXX> JabatXX::pemrakarsa(const PasanganKunci& s, std::string_view prolog) {
  return JabatXX(true, s, prolog);
}

Hasil<JabatXX> JabatXX::penanggap(const PasanganKunci& s, std::string_view prolog) {
  return JabatXX(false, s, prolog);
}

// Setting e_ before any write makes tulisE reuse it instead of generating one.
Hasil<JabatXX> JabatXX::pemrakarsa(const PasanganKunci& s, std::string_view prolog,
                                   const PasanganKunci& e) {
  JabatXX j(true, s, prolog);
  j.e_ = e;
  return j;
}

Hasil<JabatXX> JabatXX::penanggap(const PasanganKunci& s, std::string_view prolog,
                                  const PasanganKunci& e) {
  JabatXX j(false, s, prolog);
  j.e_ = e;
  return j;
}

bool JabatXX::giliranTulis() const {
  if (rusak_ || langkah_ >= 3) return false;
  // The initiator writes at steps 0 and 2 and the responder at step 1. With langkah_ 1 on a
  // responder, (1 % 2 == 0) is false, which equals pemrakarsa_, so it is the responder's turn.
  return (langkah_ % 2 == 0) == pemrakarsa_;
}

Hasil<void> JabatXX::tulisE(std::vector<std::uint8_t>& keluar) {
  if (!e_) {
    auto e = buatPasanganKunci();
    if (!e) return gagal(e.error());
    e_ = *e;
  }
  keluar.insert(keluar.end(), e_->publik.begin(), e_->publik.end());
  ss_.campurHash(e_->publik);
  return {};
}

Hasil<void> JabatXX::campurDh(const Kunci32& rahasia, const Kunci32& publik) {
  auto dh = sepakatiKunci(rahasia, publik);
  if (!dh) return gagal(dh.error());
  auto r = ss_.campurKunci(*dh);
  hapusRahasia(*dh);
  return r;
}

Hasil<std::vector<std::uint8_t>> JabatXX::tulis(std::span<const std::uint8_t> payload) {
  if (!giliranTulis()) {
    rusak_ = true;
    return gagal("jabat tangan: bukan giliran menulis");
  }
  auto r = tulisLangkah(payload);
  if (!r) {
    rusak_ = true;
    return r;
  }
  ++langkah_;
  return r;
}

Hasil<std::vector<std::uint8_t>> JabatXX::tulisLangkah(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> keluar;
  // The largest fixed part is message 2's: e, encrypted s and their tags.
  if (payload.size() + kDh + kDh + 2 * SandiArah::kTag > kPesanMaks) {
    return gagal("jabat tangan: isi pesan terlalu besar");
  }
  if (langkah_ == 0) {  // -> e
    if (auto r = tulisE(keluar); !r) return gagal(r.error());
  } else if (langkah_ == 1) {  // <- e, ee, s, es
    if (auto r = tulisE(keluar); !r) return gagal(r.error());
    // ee pairs both ephemerals. es here is the responder's static with the initiator's ephemeral,
    // and it is mixed only after s has been encrypted under the ee key.
    if (auto r = campurDh(e_->rahasia, re_); !r) return gagal(r.error());
    if (auto r = ss_.sandikanDanHash(s_.publik, keluar); !r) return gagal(r.error());
    if (auto r = campurDh(s_.rahasia, re_); !r) return gagal(r.error());
  } else {  // -> s, se
    if (auto r = ss_.sandikanDanHash(s_.publik, keluar); !r) return gagal(r.error());
    if (auto r = campurDh(s_.rahasia, re_); !r) return gagal(r.error());
  }
  // At step 0 no key is set yet, so the payload goes out in clear and is only hashed.
  if (auto r = ss_.sandikanDanHash(payload, keluar); !r) return gagal(r.error());
  return keluar;
}

Hasil<std::vector<std::uint8_t>> JabatXX::baca(std::span<const std::uint8_t> pesan) {
  // A read is refused on the side's own turn as well as after the end.
  if (rusak_ || langkah_ >= 3 || giliranTulis()) {
    rusak_ = true;
    return gagal("jabat tangan: pesan lawan datang di luar gilirannya");
  }
  auto r = bacaLangkah(pesan);
  if (!r) {
    rusak_ = true;
    return r;
  }
  ++langkah_;
  return r;
}

Hasil<Kunci32> JabatXX::bacaS(std::span<const std::uint8_t>& pesan) {
  auto s = ss_.bukaDanHash(pesan.first(kDh + SandiArah::kTag));
  if (!s) return gagal(s.error());
  pesan = pesan.subspan(kDh + SandiArah::kTag);
  Kunci32 k{};
  std::copy(s->begin(), s->end(), k.begin());
  return k;
}

Hasil<std::vector<std::uint8_t>> JabatXX::bacaLangkah(std::span<const std::uint8_t> pesan) {
  // These are the minimum sizes with an empty payload, indexed by langkah_. Message 2 is e,
  // encrypted s and the payload tag.
  static constexpr std::size_t kMin[] = {kDh, kDh + kDh + 2 * SandiArah::kTag,
                                         kDh + 2 * SandiArah::kTag};
  if (pesan.size() < kMin[langkah_] || pesan.size() > kPesanMaks) {
    return gagal("jabat tangan: panjang pesan lawan salah");
  }
  if (langkah_ == 0 || langkah_ == 1) {  // e (then ee, s, es on message 2)
    std::copy(pesan.begin(), pesan.begin() + kDh, re_.begin());
    ss_.campurHash(re_);
    pesan = pesan.subspan(kDh);
  }
  if (langkah_ == 1) {
    // Only the initiator reads at step 1, and its e_ was set by its step-0 write. Likewise only
    // the responder reads at step 2, after its step-1 write.
    if (auto r = campurDh(e_->rahasia, re_); !r) return gagal(r.error());
    auto s = bacaS(pesan);
    if (!s) return gagal(s.error());
    rs_ = *s;
    if (auto r = campurDh(e_->rahasia, rs_); !r) return gagal(r.error());
  } else if (langkah_ == 2) {  // s, se
    auto s = bacaS(pesan);
    if (!s) return gagal(s.error());
    rs_ = *s;
    if (auto r = campurDh(e_->rahasia, rs_); !r) return gagal(r.error());
  }
  // What remains after the key fields is the payload, opened under the current key and hash.
  return ss_.bukaDanHash(pesan);
}

std::pair<SandiArah, SandiArah> JabatXX::pisah() {
  // Before the end, ciphers under throwaway keys: nothing they send is accepted anywhere.
  auto [k1, k2] = selesai() ? ss_.pisah() : std::pair{acakKunci(), acakKunci()};
  // The responder swaps the pair, so each side's kirim key is the other's terima key.
  std::pair<SandiArah, SandiArah> p = pemrakarsa_ ? std::pair{SandiArah(k1), SandiArah(k2)}
                                                  : std::pair{SandiArah(k2), SandiArah(k1)};
  hapusRahasia(k1);
  hapusRahasia(k2);
  return p;
}

}  // namespace kavra

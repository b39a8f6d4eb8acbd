/*
 * Seals and opens the payloads of a session's encrypted kinds and builds the JSON payloads of the
 * handshake. segelPesan and PenulisSandi seal with the next nonce of the sending SandiArah, the
 * kind as associated data; PenulisTahan drops those kinds while a handshake runs; bukaPesan undoes
 * the sealing in place on the reading side. teksJabat and bacaJabat frame handshake bytes as JSON,
 * and the muatan and janji functions build and check what those messages carry.
 */
#include "sandi/saluran_sandi.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <nlohmann/json.hpp>

#include "dasar/id_aplikasi.h"
#include "protokol/base64.h"

namespace kavra {
namespace {

std::span<const std::uint8_t> bita(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

bool jenisTerenkripsi(std::string_view jenis) {
  return jenis == "remote_info" || jenis == "remote_teks" || jenis == "remote_layar" ||
         jenis == "remote_selesai" || jenis == "remote_input" || jenis == "remote_opsi" ||
         jenis == "remote_ack";
}

// A remote_input with text is sealed as text even when it also has Bin; only empty Teks with
// non-empty Bin goes binary.
bool sandiBiner(const Pesan& p) {
  return p.Jenis == "remote_layar" ||
         (p.Jenis == "remote_input" && p.Teks.empty() && !p.Bin.empty());
}

PenulisSandi::PenulisSandi(std::shared_ptr<Penulis> dasar, SandiArah kirim)
    : Penulis(nullptr), dasar_(std::move(dasar)), kirim_(std::move(kirim)) {}

Hasil<void> segelPesan(SandiArah& kirim, Pesan& p) {
  if (!jenisTerenkripsi(p.Jenis)) return {};
  const bool biner = sandiBiner(p);
  const std::size_t n = biner ? p.Bin.size() : p.Teks.size();
  // The payload plus room for the tag, e.g. a 100-byte text gives 116 bytes, the last 16 taking
  // the tag.
  std::vector<std::uint8_t> isi(n + SandiArah::kTag);
  if (biner) {
    std::copy(p.Bin.begin(), p.Bin.end(), isi.begin());
  } else {
    std::copy(p.Teks.begin(), p.Teks.end(), isi.begin());
  }
  auto tag = std::span(isi).last<SandiArah::kTag>();
  // Seals the first n bytes in place and fills the tag; on failure only isi was touched, so p is
  // unchanged.
  if (auto r = kirim.kunci(bita(p.Jenis), std::span(isi).first(n), tag); !r) return r;
  if (biner) {
    p.Bin = Bita(std::move(isi));
  } else {
    p.Teks = std::string(kAwalanSandi) + keBase64(isi);
  }
  return {};
}

Hasil<void> PenulisSandi::Tulis(const Pesan& p) {
  if (!jenisTerenkripsi(p.Jenis)) return dasar_->Tulis(p);
  Pesan q;
  q.Jenis = p.Jenis;
  q.ID = p.ID;
  q.Teks = p.Teks;
  std::lock_guard k(mu_);
  if (auto r = segelPesan(kirim_, q); !r) return r;
  return dasar_->Tulis(q);
}

Hasil<void> PenulisSandi::TulisBiner(std::string_view jenis, std::uint64_t id,
                                     std::span<const std::uint8_t> payload) {
  if (!jenisTerenkripsi(jenis)) return dasar_->TulisBiner(jenis, id, payload);
  // Sealing works in place and the caller's payload is const, hence the copy.
  std::vector<std::uint8_t> salinan(payload.begin(), payload.end());
  return TulisBinerUbah(jenis, id, salinan);
}

Hasil<void> PenulisSandi::TulisBinerEkor(std::string_view jenis, std::uint64_t id,
                                         std::span<const std::uint8_t> payload,
                                         std::span<const std::uint8_t> ekor) {
  if (!jenisTerenkripsi(jenis)) return dasar_->TulisBinerEkor(jenis, id, payload, ekor);
  std::vector<std::uint8_t> salinan(payload.begin(), payload.end());
  // The tail is sealed together with the payload, so the wire carries one ciphertext of both, then
  // the tag.
  salinan.insert(salinan.end(), ekor.begin(), ekor.end());
  return TulisBinerUbah(jenis, id, salinan);
}

Hasil<void> PenulisSandi::TulisBinerUbah(std::string_view jenis, std::uint64_t id,
                                         std::span<std::uint8_t> payload) {
  if (!jenisTerenkripsi(jenis)) return dasar_->TulisBiner(jenis, id, payload);
  std::array<std::uint8_t, SandiArah::kTag> tag{};
  std::lock_guard k(mu_);
  // The caller's buffer is overwritten with ciphertext, so it no longer holds the plain bytes
  // after this call.
  if (auto r = kirim_.kunci(bita(jenis), payload, tag); !r) return r;
  // The tag travels as the tail, giving the ciphertext-then-tag layout that bukaPesan splits.
  return dasar_->TulisBinerEkor(jenis, id, payload, tag);
}

Hasil<void> PenulisTahan::Tulis(const Pesan& p) {
  if (jenisTerenkripsi(p.Jenis)) return {};
  return dasar_->Tulis(p);
}

Hasil<void> PenulisTahan::TulisBiner(std::string_view jenis, std::uint64_t id,
                                     std::span<const std::uint8_t> payload) {
  if (jenisTerenkripsi(jenis)) return {};
  return dasar_->TulisBiner(jenis, id, payload);
}

Hasil<void> PenulisTahan::TulisBinerEkor(std::string_view jenis, std::uint64_t id,
                                         std::span<const std::uint8_t> payload,
                                         std::span<const std::uint8_t> ekor) {
  if (jenisTerenkripsi(jenis)) return {};
  return dasar_->TulisBinerEkor(jenis, id, payload, ekor);
}

Hasil<void> bukaPesan(SandiArah& terima, Pesan& p) {
  if (!jenisTerenkripsi(p.Jenis)) return {};
  if (sandiBiner(p)) {
    // Too short to hold a tag, so it cannot be a sealed payload and counts as unencrypted.
    if (p.Bin.size() < SandiArah::kTag) return gagal(kGalatTanpaSandi);
    auto isi = p.Bin.ubahDiTempat();
    // The last kTag bytes are the tag, e.g. 116 bytes leave n = 100 of ciphertext to open.
    const std::size_t n = isi.size() - SandiArah::kTag;
    if (!terima.buka(bita(p.Jenis), isi.first(n), isi.subspan(n).first<SandiArah::kTag>())) {
      return gagal(kGalatSandiRusak);
    }
    p.Bin = p.Bin.awalan(n);
    return {};
  }
  // A sealed text must carry the prefix and no binary payload; anything else counts as unencrypted
  // rather than damaged.
  if (!p.Teks.starts_with(kAwalanSandi) || !p.Bin.empty()) return gagal(kGalatTanpaSandi);
  auto isi = dariBase64Ketat(std::string_view(p.Teks).substr(kAwalanSandi.size()));
  // Bad Base64 or too few bytes also give kGalatTanpaSandi; only a failed authentication gives
  // kGalatSandiRusak.
  if (!isi || isi->size() < SandiArah::kTag) return gagal(kGalatTanpaSandi);
  auto b = isi->ubahDiTempat();  // a fresh buffer of ours alone
  const std::size_t n = b.size() - SandiArah::kTag;
  if (!terima.buka(bita(p.Jenis), b.first(n), b.subspan(n).first<SandiArah::kTag>())) {
    return gagal(kGalatSandiRusak);
  }
  p.Teks.assign(reinterpret_cast<const char*>(b.data()), n);
  return {};
}

std::string teksJabat(const char* kunci, std::span<const std::uint8_t> pesan) {
  nlohmann::json j = {{kunci, kJenisJabat}, {"m", keBase64(pesan)}};
  return j.dump();
}

std::optional<std::vector<std::uint8_t>> bacaJabat(std::string_view teks, const char* kunci) {
  // A plain substring test first lets ordinary texts without "e2e" skip the JSON parser.
  if (teks.find(kJenisJabat) == std::string_view::npos) return std::nullopt;
  // Parses without exceptions; invalid JSON yields a discarded value, which is_object rejects.
  auto j = nlohmann::json::parse(teks, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto jenis = j.find(kunci);
  auto m = j.find("m");
  if (jenis == j.end() || !jenis->is_string() || *jenis != kJenisJabat) return std::nullopt;
  // With the right kind but a missing, non-string or non-Base64 m, the result is an empty vector
  // rather than nothing, so the caller still sees a handshake message.
  if (m == j.end() || !m->is_string()) return std::vector<std::uint8_t>{};
  auto b = dariBase64Ketat(m->get_ref<const std::string&>());
  if (!b) return std::vector<std::uint8_t>{};
  return std::vector<std::uint8_t>(b->begin(), b->end());
}

std::vector<std::uint8_t> muatanIdentitas(const std::string& toko) {
  const std::string t = nlohmann::json{{"toko", toko}}.dump();
  return {t.begin(), t.end()};
}

std::vector<std::uint8_t> muatanPenonton(const std::string& toko) {
  // Sixteen random bytes make each viewer payload different even for the same toko.
  std::array<std::uint8_t, 16> acak{};
  RAND_bytes(acak.data(), static_cast<int>(acak.size()));
  // nlohmann::json orders object keys, so the dump is fixed for given values; these exact bytes
  // are what janjiPenonton hashes and what must be sent later.
  const std::string t = nlohmann::json{{"acak", heksa(acak)}, {"toko", toko}}.dump();
  return {t.begin(), t.end()};
}

namespace {

std::string sidikJanji(const Kunci32& publik, std::span<const std::uint8_t> muatan3) {
  std::array<std::uint8_t, 32> h{};
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  // SHA-256 over the 11-byte label, then the public key, then the payload; any failing step leaves
  // ok false.
  const bool ok = c && EVP_DigestInit_ex(c, EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(c, "kavra-janji", 11) == 1 &&
                  EVP_DigestUpdate(c, publik.data(), publik.size()) == 1 &&
                  EVP_DigestUpdate(c, muatan3.data(), muatan3.size()) == 1 &&
                  EVP_DigestFinal_ex(c, h.data(), nullptr) == 1;
  EVP_MD_CTX_free(c);
  return ok ? heksa(h) : std::string();
}

}  // namespace

std::vector<std::uint8_t> janjiPenonton(const Kunci32& publik,
                                        std::span<const std::uint8_t> muatan3) {
  const std::string t = nlohmann::json{{"janji", sidikJanji(publik, muatan3)}}.dump();
  return {t.begin(), t.end()};
}

bool janjiDitepati(std::span<const std::uint8_t> muatan1, const Kunci32& publik,
                   std::span<const std::uint8_t> muatan3) {
  auto j = nlohmann::json::parse(muatan1.begin(), muatan1.end(), nullptr, false);
  if (!j.is_object()) return false;
  auto janji = j.find("janji");
  if (janji == j.end() || !janji->is_string()) return false;
  const std::string sidik = sidikJanji(publik, muatan3);
  // An empty sidik is refused, so a hashing failure never counts as a kept promise.
  return !sidik.empty() && *janji == sidik;
}

std::optional<std::string> bacaMuatanIdentitas(std::span<const std::uint8_t> muatan) {
  auto j = nlohmann::json::parse(muatan.begin(), muatan.end(), nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto t = j.find("toko");
  if (t == j.end() || !t->is_string()) return std::nullopt;
  const std::string& toko = t->get_ref<const std::string&>();
  // substr(5) skips exactly the five characters of "KAVR!", leaving the rest for polaIdAplikasi.
  if (!toko.starts_with("KAVR!") || !polaIdAplikasi(std::string_view(toko).substr(5))) {
    return std::nullopt;
  }
  return toko;
}

}  // namespace kavra

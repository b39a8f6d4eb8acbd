/*
 * Verifies a server's DER chain with OpenSSL. Every certificate is parsed, all but the leaf become
 * untrusted intermediates, and the check runs against the system's default roots. Only when that
 * fails is a store built from the fallback PEM text and the check repeated; when both fail, the
 * system step's error is returned. Each OpenSSL object is held by a unique_ptr with its own
 * deleter, so every early return frees what was made so far. konfigurasiTLS puts the check in a
 * closure that copies the name and the fallback text.
 */
#include "sambung/periksa_sertifikat.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

#include "dasar/format.h"
#include "dasar/teks.h"

namespace kavra {
namespace {

// Deleters that let unique_ptr release OpenSSL objects with their matching free calls; the stack
// deleter also frees each certificate it holds.
struct HapusX509 {
  void operator()(X509* x) const { X509_free(x); }
};
struct HapusStack {
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
struct HapusStore {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct HapusStoreCtx {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct HapusBio {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Sert = std::unique_ptr<X509, HapusX509>;
using TumpukSert = std::unique_ptr<STACK_OF(X509), HapusStack>;
using Toko = std::unique_ptr<X509_STORE, HapusStore>;

// Collapses every issuer-related code into one "unknown authority" text, so callers and tests
// compare a single string for any untrusted chain; codes not listed fall back to OpenSSL's own
// description.
std::string teksGalatVerifikasi(int kode, const std::string& nama) {
  switch (kode) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "x509: sertifikat sudah kedaluwarsa";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "x509: sertifikat belum berlaku";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return susunTeks("x509: sertifikat bukan untuk %s", nama);
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return "x509: sertifikat ditandatangani oleh otoritas yang tidak dikenal";
    default:
      return susunTeks("x509: %s", X509_verify_cert_error_string(kode));
  }
}

// Verifies `daun` for `nama` against `akar` with the untrusted `perantara`.
Hasil<void> verifikasi(X509* daun, STACK_OF(X509) * perantara, X509_STORE* akar,
                       const std::string& nama) {
  std::unique_ptr<X509_STORE_CTX, HapusStoreCtx> ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), akar, daun, perantara) != 1) {
    return gagal("x509: tidak dapat menyiapkan verifikasi");
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  // Requires server-auth usage, and lets a wildcard match only a whole label.
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  int ok = literalIp(nama) ? X509_VERIFY_PARAM_set1_ip_asc(param, nama.c_str())
                           : X509_VERIFY_PARAM_set1_host(param, nama.c_str(), nama.size());
  if (ok != 1) return gagal(susunTeks("x509: nama server %q tidak valid", nama));
  // Returns early, before the error code is read.
  if (X509_verify_cert(ctx.get()) == 1) return {};
  return gagal(teksGalatVerifikasi(X509_STORE_CTX_get_error(ctx.get()), nama));
}

// A store holding every certificate of `pem`; null when it holds none.
Toko tokoDariPem(std::string_view pem) {
  // The BIO reads straight from `pem`'s memory, so `pem` must stay alive while `bio` is in use,
  // which it does within this function.
  std::unique_ptr<BIO, HapusBio> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Toko toko(X509_STORE_new());
  if (!bio || !toko) return nullptr;
  int jumlah = 0;
  // Reads certificates until the first one that does not parse; the store takes its own reference,
  // so each local copy is freed at once.
  while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(toko.get(), x) == 1) ++jumlah;
    X509_free(x);
  }
  // Text with no certificate, such as "bukan PEM", yields null, and the caller then keeps the
  // system step's error.
  if (jumlah == 0) return nullptr;
  return toko;
}

}  // namespace

Hasil<void> periksaSertifikat(const RantaiDer& rantai, const std::string& namaServer,
                              std::string_view akarCadanganPem) {
  if (rantai.empty()) return gagal("relay tidak mengirim sertifikat");
  // An empty name would skip host matching and admit any trusted certificate.
  if (namaServer.empty()) return gagal("x509: nama server kosong");
  std::vector<Sert> sert;
  // One unreadable certificate anywhere in the chain ends the whole check with "sertifikat rusak".
  for (const auto& der : rantai) {
    const unsigned char* p = der.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!x) return gagal("x509: sertifikat rusak");
    sert.emplace_back(x);
  }
  TumpukSert perantara(sk_X509_new_null());
  if (!perantara) return gagal("x509: kehabisan memori");
  // Index 0 is the leaf. The up_ref is needed because both the stack's pop_free and the `sert`
  // vector release these certificates.
  for (std::size_t i = 1; i < sert.size(); ++i) {
    X509_up_ref(sert[i].get());
    sk_X509_push(perantara.get(), sert[i].get());
  }
  Toko sistem(X509_STORE_new());
  if (!sistem) return gagal("x509: kehabisan memori");
  // An empty system store only makes this first step fail; the fallback step still runs.
  X509_STORE_set_default_paths(sistem.get());
  auto pertama = verifikasi(sert[0].get(), perantara.get(), sistem.get(), namaServer);
  if (pertama) return {};
  Toko cadangan = tokoDariPem(akarCadanganPem);
  // No usable fallback roots: the system step's error is the answer.
  if (!cadangan) return pertama;
  if (verifikasi(sert[0].get(), perantara.get(), cadangan.get(), namaServer)) return {};
  return pertama;
}

AturanTls konfigurasiTLS(const std::string& namaServer, const PengaturanSambung& p) {
  AturanTls a;
  a.namaServer = namaServer;
  // Captures copies, so the closure stays valid after `namaServer` and `p` are gone.
  a.periksa = [namaServer, akar = p.akarCadangan](const RantaiDer& rantai) {
    return periksaSertifikat(rantai, namaServer, akar);
  };
  return a;
}

}  // namespace kavra

/*
 * Builds a throwaway certificate hierarchy with OpenSSL. The constructor makes a temporary folder,
 * generates P-256 keys for a root CA, an intermediate signed by it and an unrelated second root,
 * writes both roots as PEM, then makes five standard leaves through buatDaun. buatSert does all
 * certificate construction, pemSert and pemKunci turn objects into PEM text, and tulisBerkas
 * writes it. Isi keeps the CA keys and certificates so later buatDaun calls can sign with them.
 * Every OpenSSL or file failure goes through pastikan, which aborts the process.
 */
#include "bantu/sertifikat_uji.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kavra {
namespace {

// Deleters for unique_ptr, so keys, certificates and memory BIOs are freed on every return path.
struct HapusKunci {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct HapusX509 {
  void operator()(X509* x) const { X509_free(x); }
};
struct HapusBio {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Kunci = std::unique_ptr<EVP_PKEY, HapusKunci>;
using Sert = std::unique_ptr<X509, HapusX509>;

// Prints the OpenSSL error queue before aborting, so the failing call and its reason show on
// stderr.
void pastikan(bool ok, const char* apa) {
  if (ok) return;
  std::fprintf(stderr, "sertifikat uji: %s gagal\n", apa);
  ERR_print_errors_fp(stderr);
  std::abort();
}

Kunci kunciBaru() {
  Kunci k(EVP_EC_gen("P-256"));
  pastikan(k != nullptr, "EVP_EC_gen");
  return k;
}

void tambahEkstensi(X509* x, X509V3_CTX* ctx, int nid, const std::string& nilai) {
  // The ctx supplies issuer and subject for values such as "hash" and "keyid:always"; X509_add_ext
  // keeps its own copy, so the local extension is freed.
  X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, ctx, nid, nilai.c_str());
  pastikan(e != nullptr, "X509V3_EXT_conf_nid");
  pastikan(X509_add_ext(x, e, -1) == 1, "X509_add_ext");
  X509_EXTENSION_free(e);
}

std::string teksSan(const PesananDaun& p) {
  std::string s;
  for (const auto& d : p.dns) s += (s.empty() ? "" : ",") + std::string("DNS:") + d;
  for (const auto& i : p.ip) s += (s.empty() ? "" : ",") + std::string("IP:") + i;
  return s;
}

// Defaults match PesananDaun: valid from an hour ago until a day from now, in seconds relative to
// the moment of signing.
struct Ciri {
  std::string nama;
  bool ca = false;
  int panjangJalur = -1;  // pathlen of a CA; -1 for none
  long mulai = -3600;
  long akhir = 24 * 3600;
  std::string san;
};

// Builds and signs one certificate; `penerbit` null means self-signed.
Sert buatSert(EVP_PKEY* kunci, const Ciri& c, X509* penerbit, EVP_PKEY* kunciPenerbit) {
  Sert x(X509_new());
  pastikan(x != nullptr, "X509_new");
  X509_set_version(x.get(), X509_VERSION_3);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_new(), BN_free);
  // A random non-negative serial below 2^63, so certificates from one issuer are unlikely to share
  // a serial.
  BN_rand(bn.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(x.get()));
  // Offsets from the current time; the negative default start makes the certificate valid at once.
  X509_gmtime_adj(X509_getm_notBefore(x.get()), c.mulai);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), c.akhir);
  X509_set_pubkey(x.get(), kunci);
  X509_NAME* nama = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(nama, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Kavra Uji"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(nama, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(c.nama.c_str()), -1, -1, 0);
  // With no issuer the certificate names itself as issuer, uses itself in the extension context
  // and is signed with its own key below.
  X509* pemberi = penerbit ? penerbit : x.get();
  X509_set_issuer_name(x.get(), X509_get_subject_name(pemberi));
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, pemberi, x.get(), nullptr, nullptr, 0);
  // CAs get critical CA:TRUE (with pathlen when set) and cert/CRL signing; leaves get CA:FALSE,
  // digitalSignature, serverAuth and their SAN.
  if (c.ca) {
    std::string bc = "critical,CA:TRUE";
    if (c.panjangJalur >= 0) bc += ",pathlen:" + std::to_string(c.panjangJalur);
    tambahEkstensi(x.get(), &ctx, NID_basic_constraints, bc);
    tambahEkstensi(x.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    tambahEkstensi(x.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
    tambahEkstensi(x.get(), &ctx, NID_key_usage, "critical,digitalSignature");
    tambahEkstensi(x.get(), &ctx, NID_ext_key_usage, "serverAuth");
    if (!c.san.empty()) tambahEkstensi(x.get(), &ctx, NID_subject_alt_name, c.san);
  }
  tambahEkstensi(x.get(), &ctx, NID_subject_key_identifier, "hash");
  if (penerbit) tambahEkstensi(x.get(), &ctx, NID_authority_key_identifier, "keyid:always");
  pastikan(X509_sign(x.get(), kunciPenerbit ? kunciPenerbit : kunci, EVP_sha256()) > 0,
           "X509_sign");
  return x;
}

std::string pemSert(X509* x) {
  std::unique_ptr<BIO, HapusBio> b(BIO_new(BIO_s_mem()));
  pastikan(PEM_write_bio_X509(b.get(), x) == 1, "PEM_write_bio_X509");
  char* data = nullptr;
  // The memory BIO's text has no terminating NUL, so the returned length is used, and it is copied
  // before the BIO is freed.
  long n = BIO_get_mem_data(b.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

std::string pemKunci(EVP_PKEY* k) {
  std::unique_ptr<BIO, HapusBio> b(BIO_new(BIO_s_mem()));
  // No cipher is passed, so the key is written unencrypted.
  pastikan(PEM_write_bio_PrivateKey(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr) == 1,
           "PEM_write_bio_PrivateKey");
  char* data = nullptr;
  long n = BIO_get_mem_data(b.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

void tulisBerkas(const std::string& jalur, const std::string& isi) {
  std::ofstream f(jalur, std::ios::binary | std::ios::trunc);
  f << isi;
  // good() after the write catches both an open failure and a failed write.
  pastikan(f.good(), "menulis berkas");
}

}  // namespace

struct SertifikatUji::Isi {
  Kunci kunciCa, kunciPerantara, kunciCaLain;
  Sert ca, perantara, caLain;
};

SertifikatUji::SertifikatUji() : isi_(std::make_unique<Isi>()) {
  std::string pola = (std::filesystem::temp_directory_path() / "kavra-sert-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the writable buffer of pola is passed.
  pastikan(::mkdtemp(pola.data()) != nullptr, "mkdtemp");
  folder_ = pola;

  isi_->kunciCa = kunciBaru();
  isi_->ca =
      buatSert(isi_->kunciCa.get(), {.nama = "Kavra Uji Root CA", .ca = true}, nullptr, nullptr);
  isi_->kunciPerantara = kunciBaru();
  // pathlen 0 lets the intermediate sign leaves but no further CA.
  isi_->perantara = buatSert(isi_->kunciPerantara.get(),
                             {.nama = "Kavra Uji Intermediate", .ca = true, .panjangJalur = 0},
                             isi_->ca.get(), isi_->kunciCa.get());
  isi_->kunciCaLain = kunciBaru();
  isi_->caLain = buatSert(isi_->kunciCaLain.get(), {.nama = "Kavra Uji Other Root", .ca = true},
                          nullptr, nullptr);
  akarPem_ = pemSert(isi_->ca.get());
  akarLainPem_ = pemSert(isi_->caLain.get());
  akarBerkas_ = folder_ + "/akar.pem";
  tulisBerkas(akarBerkas_, akarPem_);
  tulisBerkas(folder_ + "/akar_lain.pem", akarLainPem_);

  localhost_ = buatDaun("localhost", {});
  // Valid from three days ago until one day ago, so already expired.
  kedaluwarsa_ = buatDaun("kedaluwarsa", {.mulaiDetik = -3 * 24 * 3600, .akhirDetik = -24 * 3600});
  // Designated initializers must follow member order; the empty ip list drops the default
  // addresses, so only the DNS name matches.
  namaLain_ = buatDaun("nama_lain",
                       {.namaUmum = "lain.contoh.test", .dns = {"lain.contoh.test"}, .ip = {}});
  perantara_ = buatDaun("perantara", {.lewatPerantara = true});
  takDipercaya_ = buatDaun("tak_dipercaya", {.caLain = true});
}

SertifikatUji::~SertifikatUji() {
  std::error_code e;
  std::filesystem::remove_all(folder_, e);
}

// When both lewatPerantara and caLain are set, the intermediate wins. Each leaf gets a new key;
// the chain file holds the leaf, then the intermediate when used, never the root. Reusing a nama
// overwrites its two files.
IdentitasUji SertifikatUji::buatDaun(const std::string& nama, const PesananDaun& p) {
  X509* penerbit = isi_->ca.get();
  EVP_PKEY* kunciPenerbit = isi_->kunciCa.get();
  if (p.lewatPerantara) {
    penerbit = isi_->perantara.get();
    kunciPenerbit = isi_->kunciPerantara.get();
  } else if (p.caLain) {
    penerbit = isi_->caLain.get();
    kunciPenerbit = isi_->kunciCaLain.get();
  }
  Kunci k = kunciBaru();
  Sert daun = buatSert(
      k.get(),
      {.nama = p.namaUmum, .mulai = p.mulaiDetik, .akhir = p.akhirDetik, .san = teksSan(p)},
      penerbit, kunciPenerbit);
  IdentitasUji id;
  id.rantaiPem = pemSert(daun.get());
  if (p.lewatPerantara) id.rantaiPem += pemSert(isi_->perantara.get());
  id.rantai = folder_ + "/" + nama + "_rantai.pem";
  id.kunci = folder_ + "/" + nama + "_kunci.pem";
  tulisBerkas(id.rantai, id.rantaiPem);
  tulisBerkas(id.kunci, pemKunci(k.get()));
  return id;
}

}  // namespace kavra

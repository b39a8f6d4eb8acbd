#pragma once
// Certificates made at test time with OpenSSL: a test CA, leaves signed by it, and a chain through
// an intermediate. Every certificate and key is written as PEM into a fresh temporary folder that
// the destructor removes, so a TLS server under test can load them by path.
#include <memory>
#include <string>
#include <vector>

namespace kavra {

// One server identity: the certificate chain (leaf first, then any intermediates) and the key,
// both as PEM files, plus the same chain as PEM text.
struct IdentitasUji {
  std::string rantai;     // path of the chain PEM file
  std::string kunci;      // path of the private key PEM file (unencrypted PKCS#8)
  std::string rantaiPem;  // the chain as PEM text
};

// What a leaf should look like.
struct PesananDaun {
  std::string namaUmum = "localhost";
  std::vector<std::string> dns = {"localhost"};
  std::vector<std::string> ip = {"127.0.0.1", "::1"};
  long mulaiDetik = -3600;      // notBefore relative to now
  long akhirDetik = 24 * 3600;  // notAfter relative to now
  bool lewatPerantara = false;  // signed by the intermediate instead of the CA
  bool caLain = false;          // signed by a CA nobody trusts
};

class SertifikatUji {
 public:
  // Makes the CAs and the standard leaves. Aborts the test program on an OpenSSL failure.
  SertifikatUji();
  ~SertifikatUji();
  SertifikatUji(const SertifikatUji&) = delete;
  SertifikatUji& operator=(const SertifikatUji&) = delete;

  const std::string& folder() const { return folder_; }
  // The trusted test root: PEM file path and text.
  const std::string& akarBerkas() const { return akarBerkas_; }
  const std::string& akarPem() const { return akarPem_; }
  // A second root that no test trusts (its own PEM file, for tests that want it trusted).
  const std::string& akarLainPem() const { return akarLainPem_; }

  // Standard leaves (all for localhost, 127.0.0.1 and ::1 unless said otherwise).
  const IdentitasUji& localhost() const { return localhost_; }
  const IdentitasUji& kedaluwarsa() const { return kedaluwarsa_; }    // expired yesterday
  const IdentitasUji& namaLain() const { return namaLain_; }          // only "lain.contoh.test"
  const IdentitasUji& lewatPerantara() const { return perantara_; }   // leaf + intermediate
  const IdentitasUji& takDipercaya() const { return takDipercaya_; }  // signed by the other root

  // Makes one more leaf; `nama` names its files inside folder().
  IdentitasUji buatDaun(const std::string& nama, const PesananDaun& p);

 private:
  struct Isi;
  std::unique_ptr<Isi> isi_;
  std::string folder_, akarBerkas_, akarPem_, akarLainPem_;
  IdentitasUji localhost_, kedaluwarsa_, namaLain_, perantara_, takDipercaya_;
};

}  // namespace kavra

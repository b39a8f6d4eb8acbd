/*
 * Exercises periksaSertifikat with the fixture's test certificates. The cases cover a table of
 * outcomes against the system roots, a chain sent without its intermediate, verification through
 * the fallback roots alone, malformed input, and the contents of the built-in fallback PEM.
 * derDariPem turns the PEM chains into the DER list that the check takes.
 */
#include "sambung/periksa_sertifikat.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "bantu/sambung_uji.h"

namespace kavra {
namespace {

// Keeps the PEM order, so the chain comes out leaf first as periksaSertifikat expects.
RantaiDer derDariPem(const std::string& pem) {
  RantaiDer rantai;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    // Two i2d calls: the first gives the size, the second writes into the buffer and moves `p`.
    int n = i2d_X509(x, nullptr);
    std::vector<std::uint8_t> der(static_cast<std::size_t>(n));
    unsigned char* p = der.data();
    i2d_X509(x, &p);
    rantai.push_back(std::move(der));
    X509_free(x);
  }
  BIO_free(bio);
  return rantai;
}

constexpr const char* kTakDikenal =
    "x509: sertifikat ditandatangani oleh otoritas yang tidak dikenal";

using PeriksaSertifikatUji = SambungUji;

struct Kasus {
  const char* nama;
  // Member-function pointer that picks which identity of sert() a case uses.
  const IdentitasUji& (SertifikatUji::*identitas)() const;
  const char* host;
  const char* galat;  // null for success
};

// System roots = the test CA; the fallback roots are the built-in ones, which know nothing of it.
TEST_F(PeriksaSertifikatUji, AkarSistem) {
  const Kasus kasus[] = {
      {"localhost", &SertifikatUji::localhost, "localhost", nullptr},
      {"huruf besar", &SertifikatUji::localhost, "LOCALHOST", nullptr},
      {"IPv4", &SertifikatUji::localhost, "127.0.0.1", nullptr},
      {"IPv6", &SertifikatUji::localhost, "::1", nullptr},
      {"lewat perantara", &SertifikatUji::lewatPerantara, "localhost", nullptr},
      {"kedaluwarsa", &SertifikatUji::kedaluwarsa, "localhost",
       "x509: sertifikat sudah kedaluwarsa"},
      {"nama lain", &SertifikatUji::namaLain, "localhost",
       "x509: sertifikat bukan untuk localhost"},
      {"IP lain", &SertifikatUji::localhost, "127.0.0.2", "x509: sertifikat bukan untuk 127.0.0.2"},
      {"tak dipercaya", &SertifikatUji::takDipercaya, "localhost", kTakDikenal},
      {"nama kosong", &SertifikatUji::localhost, "", "x509: nama server kosong"},
  };
  for (const auto& k : kasus) {
    // The fallback here is the built-in roots, which lack the test CA, so each success comes from
    // the system step.
    auto r =
        periksaSertifikat(derDariPem((sert().*k.identitas)().rantaiPem), k.host, akarTlsBersama());
    if (k.galat) {
      ASSERT_FALSE(r) << k.nama;
      EXPECT_EQ(r.error().teks, k.galat) << k.nama;
    } else {
      EXPECT_TRUE(r) << k.nama << ": " << r.error().teks;
    }
  }
}

TEST_F(PeriksaSertifikatUji, PerantaraHarusDikirim) {
  auto rantai = derDariPem(sert().lewatPerantara().rantaiPem);
  ASSERT_EQ(rantai.size(), 2u);
  // Dropping the intermediate leaves the leaf with no path to the root, giving the
  // unknown-authority text.
  rantai.pop_back();
  auto r = periksaSertifikat(rantai, "localhost", akarTlsBersama());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, kTakDikenal);
}

// No system roots: only the fallback roots can admit the server, and the host name still counts.
TEST_F(PeriksaSertifikatUji, AkarCadangan) {
  tanpaAkarSistem();
  auto daun = derDariPem(sert().localhost().rantaiPem);
  EXPECT_TRUE(periksaSertifikat(daun, "localhost", sert().akarPem()));
  EXPECT_TRUE(periksaSertifikat(derDariPem(sert().lewatPerantara().rantaiPem), "localhost",
                                sert().akarPem()));

  // Refused in the fallback step too: the error is the system step's.
  auto r =
      periksaSertifikat(derDariPem(sert().namaLain().rantaiPem), "localhost", sert().akarPem());
  ASSERT_FALSE(r);
  // namaLain and kedaluwarsa are refused by the fallback step as well. Because the system step has
  // no roots, the error they report is unknown authority, not the name or expiry text.
  EXPECT_EQ(r.error().teks, kTakDikenal);
  r = periksaSertifikat(derDariPem(sert().kedaluwarsa().rantaiPem), "localhost", sert().akarPem());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, kTakDikenal);

  // The built-in roots do not know the test CA; fallback text without certificates is no help.
  EXPECT_FALSE(periksaSertifikat(daun, "localhost", akarTlsBersama()));
  // Text without certificates gives no fallback store, so the system step's failure stands.
  EXPECT_FALSE(periksaSertifikat(daun, "localhost", "bukan PEM"));
}

TEST_F(PeriksaSertifikatUji, RantaiRusak) {
  auto r = periksaSertifikat({}, "localhost", akarTlsBersama());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, "relay tidak mengirim sertifikat");

  auto rantai = derDariPem(sert().lewatPerantara().rantaiPem);
  // Cutting the intermediate's DER in half makes its parse fail before any verification.
  rantai[1].resize(rantai[1].size() / 2);
  r = periksaSertifikat(rantai, "localhost", akarTlsBersama());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, "x509: sertifikat rusak");
}

TEST(AkarBersama, DuaSertifikatIsrg) {
  auto akar = akarTlsBersama();
  // Pins the exact byte size of the built-in fallback PEM and its two certificates.
  EXPECT_EQ(akar.size(), 2728u);
  auto rantai = derDariPem(std::string(akar));
  ASSERT_EQ(rantai.size(), 2u);
  for (const auto& der : rantai) {
    const unsigned char* p = der.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(x, nullptr);
    char cn[64] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, cn, sizeof cn);
    // Each certificate must carry one of the two expected root common names.
    EXPECT_TRUE(std::string(cn) == "ISRG Root X1" || std::string(cn) == "ISRG Root X2") << cn;
    X509_free(x);
  }
}

}  // namespace
}  // namespace kavra

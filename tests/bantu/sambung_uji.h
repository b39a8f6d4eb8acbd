#pragma once
// Shared pieces of the relay-link tests: one set of test certificates per program, the trust
// environment (system roots = the test CA, or none at all), a data folder, fast limits, and
// reading a link past the relay's pings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bantu/pelayan_uji.h"
#include "bantu/sertifikat_uji.h"
#include "protokol/pembaca.h"
#include "protokol/penulis.h"
#include "sambung/pengaturan_sambung.h"
#include "sambung/sambung_tamu.h"

namespace kavra {

// Sets environment variables for one test and puts the old values back afterwards.
class LingkunganUji {
 public:
  ~LingkunganUji() {
    for (auto& [nama, lama] : lama_) {
      if (lama) {
        ::setenv(nama.c_str(), lama->c_str(), 1);
      } else {
        ::unsetenv(nama.c_str());
      }
    }
  }
  void atur(const std::string& nama, const std::string& nilai) {
    if (!lama_.contains(nama)) {
      const char* v = std::getenv(nama.c_str());
      lama_[nama] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    ::setenv(nama.c_str(), nilai.c_str(), 1);
  }

 private:
  std::map<std::string, std::optional<std::string>> lama_;
};

class SambungUji : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sert_ = new SertifikatUji(); }
  static void TearDownTestSuite() {
    delete sert_;
    sert_ = nullptr;
  }

  void SetUp() override {
    kosong_ = sert_->folder() + "/kosong";
    std::filesystem::create_directories(kosong_);
    std::filesystem::create_directories(sert_->folder() + "/data");
    env_.atur("REMOTE_KAVRA_DATA", sert_->folder() + "/data");
    percayaAkarUji();
    p_.batasHubung = std::chrono::milliseconds(2000);
    p_.batasJabat = std::chrono::milliseconds(3000);
    p_.batas = std::chrono::milliseconds(3000);
  }

  // The system roots are the test CA only.
  void percayaAkarUji() {
    env_.atur("SSL_CERT_FILE", sert_->akarBerkas());
    env_.atur("SSL_CERT_DIR", kosong_);
  }
  // The system roots are empty.
  void tanpaAkarSistem() {
    env_.atur("SSL_CERT_FILE", kosong_ + "/tidak-ada.pem");
    env_.atur("SSL_CERT_DIR", kosong_);
  }

  static const SertifikatUji& sert() { return *sert_; }

  static inline SertifikatUji* sert_ = nullptr;
  LingkunganUji env_;
  std::string kosong_;
  PengaturanSambung p_;
};

// Frame writer and reader over the server side of a test connection.
struct BingkaiSisi {
  explicit BingkaiSisi(const std::shared_ptr<SisiUji>& s) : tulis(s), baca(s) {}
  Penulis tulis;
  Pembaca baca;
};

// Reads the next frame of a relay link that is not the relay's "ping".
inline Hasil<Pesan> bacaBukanPing(SambunganRelay& s) {
  for (;;) {
    auto p = s.baca->Baca();
    if (!p || p->Jenis != "ping") return p;
  }
}

inline Pesan pesanJenis(std::string jenis, std::string teks = {}) {
  Pesan p;
  p.Jenis = std::move(jenis);
  p.Teks = std::move(teks);
  return p;
}

}  // namespace kavra

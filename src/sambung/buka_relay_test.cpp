/*
 * Exercises bukaRelay against local PelayanUji servers using test identities from sert(). It
 * covers direct TLS with system roots, intermediate chains, fallback roots, refused certificates,
 * plain TCP and its loopback rule, invalid addresses, stalled handshakes, and the HTTPS upgrade
 * including IPv6. Most servers run gema, so pastikanGema proves a link by sending one frame and
 * reading it back. p_ comes from SambungUji and is changed between calls without being reset, so
 * later calls in a test see the earlier settings.
 */
#include "sambung/buka_relay.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "bantu/sambung_uji.h"
#include "dasar/format.h"
#include "dasar/log.h"
#include "dasar/versi.h"
#include "jaringan/koneksi_tls.h"
#include "jaringan/pendengar_tcp.h"
#include "protokol/bingkai.h"

namespace kavra {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Answers every frame with the same frame.
void gema(std::shared_ptr<SisiUji> s) {
  // Ends when a read fails (e.g. the client closed) or a write fails.
  BingkaiSisi b(s);
  while (auto p = b.baca.Baca()) {
    if (!b.tulis.Tulis(*p)) return;
  }
}

// Server handler for refused handshakes: records whether the handshake went through and
// whether any application bytes arrived.
struct CatatJabat {
  std::promise<std::pair<bool, bool>> hasil;
  void operator()(std::shared_ptr<SisiUji> s) {
    bool jabat = s->jabat();
    std::uint8_t c;
    // Data is read only after a completed handshake, so a client that aborted the handshake leaves
    // both values false.
    bool data = jabat && s->baca(std::span(&c, 1)).has_value();
    hasil.set_value({jabat, data});
  }
};

class BukaRelayUji : public SambungUji {
 protected:
  // Writes one frame through `k` and expects it back.
  void pastikanGema(Koneksi& k, const std::string& teks) {
    // Penulis and Pembaca take a shared_ptr, but k belongs to the caller's RelayTerbuka; the no-op
    // deleter keeps it from being freed here.
    auto w = std::shared_ptr<Koneksi>(&k, [](Koneksi*) {});
    Penulis tulis(w);
    Pembaca baca(w);
    ASSERT_TRUE(tulis.Tulis(pesanJenis("uji", teks)));
    auto p = baca.Baca();
    ASSERT_TRUE(p) << p.error().teks;
    EXPECT_EQ(p->Teks, teks);
  }
};

TEST_F(BukaRelayUji, TlsLangsungDenganAkarSistem) {
  PelayanUji pelayan(&sert().localhost(), gema);
  for (std::string host : {"localhost", "127.0.0.1"}) {
    // The leading space and trailing tab show that the address is trimmed before parsing.
    auto r = bukaRelay(" " + host + ":" + std::to_string(pelayan.port()) + "\t", p_);
    ASSERT_TRUE(r) << host << ": " << r.error().teks;
    // For a TLS address, pesan is the TLS layer and differs from the raw TCP handle.
    EXPECT_NE(r->pesan, r->mentah);
    EXPECT_NE(std::dynamic_pointer_cast<KoneksiTls>(r->pesan), nullptr);
    pastikanGema(*r->pesan, "halo " + host);
  }
}

TEST_F(BukaRelayUji, RantaiLewatPerantaraDiterima) {
  PelayanUji pelayan(&sert().lewatPerantara(), gema);
  auto r = bukaRelay("localhost:" + std::to_string(pelayan.port()), p_);
  ASSERT_TRUE(r) << r.error().teks;
  pastikanGema(*r->pesan, "perantara");
}

TEST_F(BukaRelayUji, AkarCadanganDipakaiTanpaAkarSistem) {
  tanpaAkarSistem();
  PelayanUji pelayan(&sert().localhost(), gema);
  std::string alamat = "localhost:" + std::to_string(pelayan.port());
  auto r = bukaRelay(alamat, p_);
  // With no fallback roots set, the test CA is unknown; adding its PEM as p_.akarCadangan lets the
  // same address connect.
  ASSERT_FALSE(r) << "the built-in roots must not admit the test CA";
  EXPECT_EQ(r.error().teks,
            "TLS: x509: sertifikat ditandatangani oleh otoritas yang tidak dikenal");
  p_.akarCadangan = sert().akarPem();
  r = bukaRelay(alamat, p_);
  ASSERT_TRUE(r) << r.error().teks;
  pastikanGema(*r->pesan, "cadangan");
}

// A refused certificate aborts the handshake: the server never completes it and never sees data.
TEST_F(BukaRelayUji, SertifikatDitolak) {
  struct Kasus {
    const IdentitasUji& identitas;
    bool cadangan;  // trust the test CA only through the fallback roots
    std::string galat;
  };
  const Kasus kasus[] = {
      {sert().kedaluwarsa(), false, "TLS: x509: sertifikat sudah kedaluwarsa"},
      {sert().namaLain(), false, "TLS: x509: sertifikat bukan untuk localhost"},
      {sert().namaLain(), true,
       "TLS: x509: sertifikat ditandatangani oleh otoritas yang tidak dikenal"},
      {sert().takDipercaya(), false,
       "TLS: x509: sertifikat ditandatangani oleh otoritas yang tidak dikenal"},
  };
  for (const auto& k : kasus) {
    // These settings are not undone, so the later takDipercaya case also runs without system roots
    // and with the fallback set.
    if (k.cadangan) {
      tanpaAkarSistem();
      p_.akarCadangan = sert().akarPem();
    }
    auto catat = std::make_shared<CatatJabat>();
    auto selesai = catat->hasil.get_future();
    PelayanUji pelayan(
        &k.identitas, [catat](auto s) { (*catat)(s); }, true);
    auto r = bukaRelay("localhost:" + std::to_string(pelayan.port()), p_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().teks, k.galat);
    // Waits for the server handler to report, bounded so that a hung handshake fails the test
    // instead of blocking it.
    ASSERT_EQ(selesai.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(selesai.get(), std::make_pair(false, false)) << k.galat;
  }
}

TEST_F(BukaRelayUji, TcpPolos) {
  PelayanUji pelayan(nullptr, gema);
  auto r = bukaRelay("tcp://127.0.0.1:" + std::to_string(pelayan.port()), p_);
  ASSERT_TRUE(r) << r.error().teks;
  // The plain form returns the same handle in both fields.
  EXPECT_EQ(r->pesan, r->mentah);
  pastikanGema(*r->pesan, "polos");

  // The prefix in capitals is a direct TLS address, which a plain server cannot answer.
  p_.batasJabat = 200ms;
  r = bukaRelay("TCP://127.0.0.1:" + std::to_string(pelayan.port()), p_);
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().teks, StartsWith("dial tcp: "));
  // Without a prefix this is the direct TLS form; the plain server cannot complete a handshake,
  // and batasJabat of 200 ms bounds the wait.
  r = bukaRelay("127.0.0.1:" + std::to_string(pelayan.port()), p_);
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().teks, StartsWith("TLS: "));
}

// Plain TCP only to this machine unless REMOTE_KAVRA_RELAY_POLOS=1; a refused address is never
// dialled, an allowed one to another host leaves a warning in the log.
TEST_F(BukaRelayUji, TcpPolosHanyaKeKomputerIni) {
  PelayanUji pelayan(nullptr, gema);
  const std::string port = std::to_string(pelayan.port());
  const std::string log = sert().folder() + "/polos.log";
  std::filesystem::remove(log);
  ASSERT_TRUE(logBuka(log));
  // A 300 ms dial limit makes the 250 ms check below prove that refused addresses were never
  // dialled.
  p_.batasHubung = 300ms;
  struct Kasus {
    std::string alamat;
    const char* izin;  // REMOTE_KAVRA_RELAY_POLOS, or nullptr for unset
    bool ditolak;
  };
  const Kasus kasus[] = {
      {"tcp://127.0.0.1:" + port, nullptr, false},
      {"tcp://127.9.8.7:" + port, nullptr, false},
      {"tcp://localhost:" + port, nullptr, false},
      {"tcp://LocalHost:" + port, nullptr, false},
      {"tcp://:" + port, nullptr, false},
      {"tcp://[::1]:1", nullptr, false},
      {"tcp://[::ffff:127.0.0.1]:1", nullptr, false},
      {"tcp://192.0.2.1:2101", nullptr, true},
      {"tcp://10.0.0.1:2101", "0", true},
      {"tcp://[2001:db8::1]:2101", nullptr, true},
      {"tcp://relay.example.org:2101", nullptr, true},
      {"tcp://localhost.example.org:2101", "ya", true},
      {"tcp://127.0.0.1.nip.io:2101", nullptr, true},
      {"tcp://[::2]:2101", nullptr, true},
      // Allowed by the setting; 0.0.0.0 is not named as this machine, yet Linux delivers a
      // connection to it locally, so the test never sends anything off the machine.
      {"tcp://0.0.0.0:" + port, "1", false},
  };
  for (const auto& k : kasus) {
    SCOPED_TRACE(k.alamat + (k.izin ? std::string(" POLOS=") + k.izin : ""));
    if (k.izin) {
      env_.atur("REMOTE_KAVRA_RELAY_POLOS", k.izin);
    } else {
      ::unsetenv("REMOTE_KAVRA_RELAY_POLOS");
    }
    auto mulai = Jam::now();
    // The surrounding spaces are trimmed, and the expected error quotes k.alamat without them.
    auto r = bukaRelay(" " + k.alamat + " ", p_);
    if (k.ditolak) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().teks,
                susunTeks("relay tanpa enkripsi %q ditolak: tcp:// hanya untuk komputer ini "
                          "(localhost, 127.0.0.1, ::1); REMOTE_KAVRA_RELAY_POLOS=1 mengizinkan "
                          "host lain",
                          k.alamat));
      EXPECT_LT(Jam::now() - mulai, 250ms) << "refused before any dial (which waits 300 ms)";
    } else if (r) {
      pastikanGema(*r->pesan, k.alamat);
    } else if (k.izin) {
      ADD_FAILURE() << "the allowed plain relay on this machine was not reached: "
                    << r.error().teks;
    } else {
      // Allowed but nobody listens there: the dialer's own error.
      EXPECT_THAT(r.error().teks, Not(HasSubstr("tanpa enkripsi")));
    }
  }
  logTutup();
  std::ifstream f(log);
  std::string isi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_THAT(isi, HasSubstr("peringatan: relay \"tcp://0.0.0.0:" + port + "\" tanpa enkripsi"));
  EXPECT_EQ(isi.find("peringatan"), isi.rfind("peringatan")) << isi;
}

TEST_F(BukaRelayUji, AlamatTidakValid) {
  for (const char* a : {"https://", "https:///relay", "https://:443/x", "https://h:x/",
                        "https://[::1/x", "https://h/%zz"}) {
    auto r = bukaRelay(a, p_);
    ASSERT_FALSE(r) << a;
    EXPECT_EQ(r.error().teks, susunTeks("alamat relay %q tidak valid", a));
  }
  // Traced through pisahHostPort: "" and "localhost" have no colon, "99999" exceeds 65535,
  // "[::1]2100" lacks ':' after ']', and "a:b:c" has too many colons.
  for (const char* a : {"", "localhost", "localhost:99999", "[::1]2100", "a:b:c"}) {
    auto r = bukaRelay(a, p_);
    ASSERT_FALSE(r) << a;
    EXPECT_THAT(r.error().teks, StartsWith("dial tcp: ")) << a;
  }
}

// A server that accepts TCP and then says nothing: both TLS forms give up at the handshake limit.
TEST_F(BukaRelayUji, JabatMacetDitinggalkan) {
  PelayanUji pelayan(
      &sert().localhost(), [](auto s) { s->diam(); }, true);
  p_.batasJabat = 150ms;
  std::string port = std::to_string(pelayan.port());
  for (std::string a : {"localhost:" + port, "https://localhost:" + port + "/relay-sambung"}) {
    auto mulai = Jam::now();
    auto r = bukaRelay(a, p_);
    auto lama = Jam::now() - mulai;
    ASSERT_FALSE(r) << a;
    EXPECT_THAT(r.error().teks, StartsWith("TLS: "));
    EXPECT_EQ(r.error().jenis, JenisGalat::WaktuHabis) << r.error().teks;
    EXPECT_LT(lama, 2s);
  }
}

// The upgrade exchange: request byte for byte, and the first frame packed into the same TLS
// record as the 101 response is delivered by the message connection.
TEST_F(BukaRelayUji, UpgradeHttpsDenganBingkaiMenempel) {
  std::promise<std::string> minta;
  auto dapatMinta = minta.get_future();
  PelayanUji pelayan(&sert().localhost(), [&minta](std::shared_ptr<SisiUji> s) {
    minta.set_value(s->bacaSampai("\r\n\r\n"));
    std::string jawab =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: ruzirodivar-relay\r\n"
        "Connection: Upgrade\r\n\r\n";
    auto b = bingkaiJson(pesanJenis("ping", "pertama"));
    // The 101 headers and the first frame go out in a single write.
    jawab.append(b->begin(), b->end());
    s->tulisTeks(jawab);
    gema(s);
  });
  std::string port = std::to_string(pelayan.port());
  p_.batasJabat = 300ms;
  // The uppercase scheme is accepted; the query is kept verbatim, and the fragment is dropped from
  // the request target.
  auto r = bukaRelay("HTTPS://localhost:" + port + "/relay-sambung?a=1&b=x%20y#frag", p_);
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(dapatMinta.get(), "GET /relay-sambung?a=1&b=x%20y HTTP/1.1\r\nHost: localhost:" + port +
                                  "\r\nUser-Agent: " + kVersi +
                                  "\r\nUpgrade: ruzirodivar-relay\r\nConnection: Upgrade\r\n\r\n");
  // The exchange's deadline is gone: a read after it passed still waits for data.
  std::this_thread::sleep_for(400ms);
  auto pesan = r->pesan;
  Pembaca baca(pesan);
  // Sleeping 400 ms is past the 300 ms batasJabat, so this read succeeds only because the deadline
  // was cleared; the first frame comes from the bytes buffered with the 101 response.
  auto p = baca.Baca();
  ASSERT_TRUE(p) << p.error().teks;
  EXPECT_EQ(p->Jenis, "ping");
  EXPECT_EQ(p->Teks, "pertama");
  Penulis tulis(pesan);
  ASSERT_TRUE(tulis.Tulis(pesanJenis("pong", "balik")));
  p = baca.Baca();
  ASSERT_TRUE(p) << p.error().teks;
  EXPECT_EQ(p->Teks, "balik");
}

TEST_F(BukaRelayUji, UpgradeDitolakAtauRusak) {
  struct Kasus {
    std::string jawab;
    std::string galat;
  };
  // 404 and 200 parse but are not 101, so their status text appears in the error. The next two
  // fail while parsing the status line. The last never ends its header block before the handler
  // returns, so the read hits EOF.
  const Kasus kasus[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnah", "upgrade ditolak: 404 Not Found"},
      {"HTTP/1.1 200 OK\r\n\r\n", "upgrade ditolak: 200 OK"},
      {"SSH-2.0-x\r\n\r\n", "jawaban upgrade: jawaban HTTP rusak: \"SSH-2.0-x\""},
      {"ICY 200 OK\r\n\r\n", "jawaban upgrade: versi HTTP rusak: \"ICY\""},
      {"HTTP/1.1 101 Oke\r\n", "jawaban upgrade: EOF tak terduga"},
  };
  for (const auto& k : kasus) {
    PelayanUji pelayan(&sert().localhost(), [&k](std::shared_ptr<SisiUji> s) {
      s->bacaSampai("\r\n\r\n");
      s->tulisTeks(k.jawab);
    });
    auto r = bukaRelay("https://localhost:" + std::to_string(pelayan.port()) + "/r", p_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().teks, k.galat);
  }
}

TEST_F(BukaRelayUji, UpgradeIpv6) {
  // Skipped when nothing can listen on the IPv6 loopback address.
  if (!PendengarTcp::dengar("::1", 0)) GTEST_SKIP() << "no IPv6 loopback";
  std::promise<std::string> minta;
  auto dapatMinta = minta.get_future();
  PelayanUji pelayan(
      &sert().localhost(),
      [&minta, pertama = std::make_shared<std::atomic<bool>>(true)](std::shared_ptr<SisiUji> s) {
        // Only the first connection performs the upgrade; the later direct-form dial goes straight
        // to gema, which expects TLS frames.
        if (!pertama->exchange(false)) return gema(s);
        minta.set_value(s->bacaSampai("\r\n\r\n"));
        s->tulisTeks("HTTP/1.1 101 Switching Protocols\r\n\r\n");
        gema(s);
      },
      false, "::1");
  std::string port = std::to_string(pelayan.port());
  auto r = bukaRelay("https://[::1]:" + port, p_);
  ASSERT_TRUE(r) << r.error().teks;
  // The Host header keeps the brackets and the port of the URL.
  EXPECT_THAT(dapatMinta.get(), StartsWith("GET / HTTP/1.1\r\nHost: [::1]:" + port + "\r\n"));
  EXPECT_THAT(r->mentah->alamatJauh(), HasSubstr("[::1]"));
  pastikanGema(*r->pesan, "v6");

  // The direct form takes the bracketed literal as the server name.
  auto langsung = bukaRelay("[::1]:" + port, p_);
  EXPECT_TRUE(langsung) << langsung.error().teks;
}

}  // namespace
}  // namespace kavra

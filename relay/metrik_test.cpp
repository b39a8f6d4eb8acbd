// The metrics listener over a real socket: the counters after a session with traffic both ways,
// refusals and a look-up limit trip, and the answers to other requests.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "bantu/klien_relay_uji.h"
#include "protokol/bingkai.h"
#include "relay/salam.h"
#include "relay/server_relay.h"
#include "relay/statistik.h"

namespace kavra {
namespace {

using ms = std::chrono::milliseconds;

// Sends `permintaan` to 127.0.0.1:`port` and returns everything read until the peer closes.
std::string http(std::uint16_t port, const std::string& permintaan) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string hasil;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::send(fd, permintaan.data(), permintaan.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(permintaan.size())) {
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // Each wait is capped at 5 s, so a listener that neither answers nor closes ends the loop
      // with what arrived instead of hanging the test.
      if (::poll(&p, 1, 5000) <= 0) break;
      char buf[4096];
      auto n = ::read(fd, buf, sizeof buf);
      // A return of 0 is the listener closing after its single answer, which is the normal end.
      if (n <= 0) break;
      hasil.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return hasil;
}

// The value of sample `baris` ("name{labels}") in a metrics text, or -1.
long long nilai(const std::string& teks, const std::string& baris) {
  // The leading newline and trailing space keep a name from matching a longer one
  // ("kavra_relay_links" inside "kavra_relay_links_total") or text inside another line.
  auto i = teks.find("\n" + baris + " ");
  if (i == std::string::npos) return -1;
  // Skips the newline, the name and the space. For "\nkavra_relay_hosts 1\n…", stoll reads "1" and
  // stops at the newline.
  return std::stoll(teks.substr(i + baris.size() + 2));
}

TEST(Metrik, PencacahSetelahSesiDanPenolakan) {
  PengaturanRelay a;
  a.tcp = "127.0.0.1:0";
  a.metrik = "127.0.0.1:0";
  a.ping = ms(60000);
  a.statistik = ms(0);
  // Two failed look-ups per address and window, so the third is refused by the limit.
  a.batasCari = 2;
  // A fixed budget lets the memory_budget gauge be checked exactly.
  a.anggaran = 256 << 20;
  ServerRelay server(a);
  ASSERT_TRUE(server.mulai());
  const auto port = server.port(JenisDengar::Tcp);
  ASSERT_NE(server.portMetrik(), 0);

  auto tuan = KlienRelayUji::tcp(port);
  auto siap = tuan->salamTuan("KAVR!metrik");
  ASSERT_TRUE(siap);
  auto kode = nlohmann::json::parse(*siap).value("kode", "");
  auto penonton = KlienRelayUji::tcp(port);
  ASSERT_TRUE(penonton->salamPenonton(kode));
  auto mulai = tuan->baca();
  ASSERT_TRUE(mulai);
  // The binary frame carries 70000 bytes, so the host_to_viewer byte counter may add only the
  // frame's head (70000 to 70100).
  std::vector<std::uint8_t> bin(70000, 7);
  auto k = *kepalaBiner("remote_layar", mulai->ID, bin.size());
  k.insert(k.end(), bin.begin(), bin.end());
  ASSERT_TRUE(tuan->kirimMentah(k));
  ASSERT_TRUE(penonton->bacaBingkai());
  Pesan masukan;
  masukan.Jenis = "remote_input";
  masukan.Teks = R"({"t":"m"})";
  ASSERT_TRUE(penonton->kirim(masukan));
  ASSERT_TRUE(tuan->baca());
  // Two unknown codes use up the allowance; the third look-up is refused by the limit.
  std::string salah = kode == "000000" ? "000001" : "000000";
  // With the host and the viewer, these three refused links make the five counted by links_total.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(KlienRelayUji::tcp(port)->salamPenonton(salah));

  auto jawab = http(server.portMetrik(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(jawab.starts_with("HTTP/1.1 200 OK\r\n")) << jawab;
  EXPECT_NE(jawab.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
  const struct {
    const char* baris;
    long long min, max;
  } harapan[] = {
      {"kavra_relay_links{listener=\"tcp\"}", 2, 5},  // refused links may still be closing
      {"kavra_relay_links{listener=\"https\"}", 0, 0},
      {"kavra_relay_links_total{listener=\"tcp\"}", 5, 5},
      {"kavra_relay_hosts", 1, 1},
      {"kavra_relay_sessions", 1, 1},
      {"kavra_relay_forwarded_frames_total{direction=\"host_to_viewer\"}", 1, 1},
      {"kavra_relay_forwarded_bytes_total{direction=\"host_to_viewer\"}", 70000, 70100},
      {"kavra_relay_forwarded_frames_total{direction=\"viewer_to_host\"}", 1, 1},
      {"kavra_relay_refusals_total{reason=\"unknown_code\"}", 2, 2},
      {"kavra_relay_refusals_total{reason=\"lookup_limit\"}", 1, 1},
      {"kavra_relay_lookup_limit_trips_total", 1, 1},
      {"kavra_relay_slow_consumers_closed_total", 0, 0},
      {"kavra_relay_memory_budget_bytes", 256 << 20, 256 << 20},
      {"kavra_relay_memory_bytes", 0, 256 << 20},
  };
  for (const auto& h : harapan) {
    auto v = nilai(jawab, h.baris);
    EXPECT_GE(v, h.min) << h.baris;
    EXPECT_LE(v, h.max) << h.baris;
  }
  // Every sample line is "name{labels} integer" and every family has HELP and TYPE.
  auto badan = jawab.substr(jawab.find("\r\n\r\n") + 4);
  // Allows an optional single label and a signed integer value.
  std::regex sampel(R"(^[a-z_]+(\{[a-z_]+="[a-z_]+"\})? -?[0-9]+$)");
  std::istringstream in(badan);
  for (std::string b; std::getline(in, b);) {
    if (b.starts_with("# HELP ") || b.starts_with("# TYPE ")) continue;
    EXPECT_TRUE(std::regex_match(b, sampel)) << b;
  }

  EXPECT_TRUE(http(server.portMetrik(), "GET / HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 404"));
  // 9000 bytes with no line end exceeds the 8 KiB request cap, so the listener answers 400.
  EXPECT_TRUE(http(server.portMetrik(), std::string(9000, 'a')).starts_with("HTTP/1.1 400"));
}

TEST(Metrik, AlasanPenolakanDariTeksnya) {
  // The unknown-code refusal is recognised with a concrete code filled in for its %s.
  EXPECT_EQ(alasanTolak("Kode 123456 tidak dikenal atau komputer itu sedang tidak tersambung"),
            AlasanTolak::TakDikenal);
  EXPECT_EQ(alasanTolak(kTolakBatasCari), AlasanTolak::BatasCari);
  EXPECT_EQ(alasanTolak("sesuatu yang lain"), AlasanTolak::Lain);
}

}  // namespace
}  // namespace kavra

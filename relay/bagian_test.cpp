// Unit tests of the relay's pure parts: greeting check, code registry, look-up limit, upgrade
// request, command line.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "relay/alamat_ip.h"
#include "relay/argumen.h"
#include "relay/batas_cari.h"
#include "relay/daftar_kode.h"
#include "relay/salam.h"
#include "relay/server_relay.h"
#include "relay/upgrade_http.h"
#include "relay/urai_json.h"

namespace kavra {
namespace {

// Builds a greeting of type "halo_tamu" under the application tag "KAVR!00", so each case only has
// to vary the feature list and the JSON body.
Pesan halo(std::vector<std::string> fitur, std::string teks) {
  Pesan p;
  p.Jenis = "halo_tamu";
  p.Toko = "KAVR!00";
  p.Fitur = std::move(fitur);
  p.Teks = std::move(teks);
  return p;
}

// The features pick the role: "remote" with "kavr" gives a host carrying kode_lama, computer and
// tag, and "lihat" gives a viewer carrying kode and opsi. Unknown keys such as "x" pass, and a
// known key of the wrong JSON type (os as 7) is left empty rather than refusing the greeting.
TEST(Salam, PeranDanIsi) {
  auto t = periksaSalam(
      halo({"remote", "kavr"}, R"({"kode_lama":"012345","komputer":"pc","os":"Linux","x":1})"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->peran, Peran::Tuan);
  EXPECT_EQ(t->kodeLama, "012345");
  EXPECT_EQ(t->komputer, "pc");
  EXPECT_EQ(t->toko, "KAVR!00");
  auto v = periksaSalam(halo({"lihat"}, R"({"kode":"999999","opsi":"otomatis","os":7})"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->peran, Peran::Penonton);
  EXPECT_EQ(v->kode, "999999");
  EXPECT_EQ(v->opsi, "otomatis");
  EXPECT_EQ(v->os, "");  // not a string: ignored
}

// Each case pairs a message with the exact rejection text expected: wrong message type; no role,
// both roles or only "kavr"; a body that is not JSON, not an object, nested 100 deep or followed
// by extra text; a code that is not six digits in a string; and an over-long tag.
TEST(Salam, Penolakan) {
  struct Kasus {
    Pesan p;
    const char* teks;
  } kasus[] = {
      {[] {
         auto p = halo({"remote"}, "{}");
         p.Jenis = "pong";
         return p;
       }(),
       kTolakJenis},
      {halo({}, "{}"), kTolakFitur},
      {halo({"remote", "lihat"}, "{}"), kTolakFitur},
      {halo({"kavr"}, "{}"), kTolakFitur},
      {halo({"remote"}, "bukan json"), kTolakBaca},
      {halo({"remote"}, "[1,2]"), kTolakBaca},
      {halo({"lihat"}, R"({"kode":"12345"})"), kTolakKode},
      {halo({"lihat"}, R"({"kode":"12345a"})"), kTolakKode},
      {halo({"lihat"}, R"({"kode":123456})"), kTolakKode},
      {halo({"remote"}, std::string(100, '[') + std::string(100, ']')), kTolakBaca},
      {halo({"remote"}, R"({"komputer":"pc"} sisa)"), kTolakBaca},
      {[] {
         auto p = halo({"remote"}, "{}");
         // The part after "KAVR!" alone is kPanjangTokoMaks characters long, and this tag is
         // refused with kTolakToko.
         p.Toko = "KAVR!" + std::string(kPanjangTokoMaks, 'a');
         return p;
       }(),
       kTolakToko},
  };
  // ASSERT_FALSE stops at the first greeting that wrongly passes, so error() is read only on a
  // failed result; the body is streamed to name the failing case.
  for (const auto& k : kasus) {
    auto s = periksaSalam(k.p);
    ASSERT_FALSE(s) << k.p.Teks;
    EXPECT_EQ(s.error().teks, k.teks) << k.p.Teks;
  }
}

// Numbers handed out in order, for deterministic codes.
struct AcakUrut {
  // Shared so the test keeps a handle on the numbers after the functor is copied into DaftarKode;
  // each call takes the front without checking, so a test must queue at least as many numbers as
  // draws it causes.
  std::shared_ptr<std::deque<std::uint32_t>> angka;
  std::uint32_t operator()() {
    auto v = angka->front();
    angka->pop_front();
    return v;
  }
};

// Trace of the queue 42, 42, 7, 8, 9, 10: the first draw gives "000042", padded to six digits. A
// request for 000042 while it is held draws again, and the second 42 is taken, so 7 is used. Once
// 000042 is released, another tag's request draws 8, the same tag gets 000042 back without
// drawing, and "42" draws 9.
TEST(DaftarKode, KodeLamaHanyaUntukPemegangTerakhir) {
  auto angka =
      std::make_shared<std::deque<std::uint32_t>>(std::deque<std::uint32_t>{42, 42, 7, 8, 9, 10});
  DaftarKode d(AcakUrut{angka});
  auto a = d.daftar(1, "KAVR!a", "");
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, "000042");
  // Online: a second link of the same application gets a fresh code (the repeat 42 is skipped).
  EXPECT_EQ(*d.daftar(2, "KAVR!a", "000042"), "000007");
  d.lepas("000042");
  EXPECT_FALSE(d.cari("000042"));
  // Free but last held by another application: not given.
  EXPECT_EQ(*d.daftar(3, "KAVR!b", "000042"), "000008");
  // Free and last held by the same application: given back.
  EXPECT_EQ(*d.daftar(4, "KAVR!a", "000042"), "000042");
  EXPECT_EQ(d.cari("000042"), 4u);
  // Not six digits: ignored.
  EXPECT_EQ(*d.daftar(5, "KAVR!a", "42"), "000009");
  // Held now are 000007, 000008, 000042 and 000009; the release of 000042 and its return are one
  // entry.
  EXPECT_EQ(d.jumlah(), 4u);
}

// Remembers a released code for its last holder for 24 hours and at most 3 holders; the loop
// registers codes 000001 to 000004 for tags KAVR!1 to KAVR!4 at one-hour steps and releases each.
TEST(DaftarKode, PemegangLamaDilupakanMenurutUmurDanJumlah) {
  auto angka = std::make_shared<std::deque<std::uint32_t>>(
      std::deque<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9});
  using std::chrono::hours;
  // A fixed point on the registry's clock, so the ages below do not depend on when the test runs.
  const auto t0 = DaftarKode::Jam::time_point{} + hours(1000);
  DaftarKode d(AcakUrut{angka}, hours(24), 3);
  for (int i = 1; i <= 4; ++i) {
    auto k =
        d.daftar(static_cast<std::uint64_t>(i), "KAVR!" + std::to_string(i), "", t0 + hours(i));
    ASSERT_TRUE(k);
    d.lepas(*k);
  }
  // Four holders, room for three: the oldest (code 000001) is forgotten, the others are kept.
  EXPECT_EQ(d.jumlahIngat(), 3u);
  // KAVR!2 registered at hour 2 and is among the three kept, so at hour 5 it gets 000002 back
  // without a draw.
  EXPECT_EQ(*d.daftar(10, "KAVR!2", "000002", t0 + hours(5)), "000002");
  d.lepas("000002");
  // KAVR!1 was dropped for count, so it draws the next number, 5.
  EXPECT_EQ(*d.daftar(11, "KAVR!1", "000001", t0 + hours(6)), "000005");
  d.lepas("000005");
  // A day after its last registration a code is no longer kept for its holder.
  EXPECT_EQ(*d.daftar(12, "KAVR!4", "000004", t0 + hours(4 + 24)), "000006");
  // At hour 100 every remembered record is far past 24 hours, so the sweep leaves none.
  d.bersihkan(t0 + hours(100));
  EXPECT_EQ(d.jumlahIngat(), 0u);
}

TEST(DaftarKode, AcakSeragamEnamAngka) {
  std::map<std::uint32_t, int> lihat;
  for (int i = 0; i < 2000; ++i) {
    auto v = DaftarKode::acakSejuta();
    ASSERT_LT(v, 1'000'000u);
    ++lihat[v];
  }
  // With 2000 draws from a million values about 2000² / 2,000,000 = 2 collisions are expected, so
  // a floor of 1990 distinct values leaves room for chance.
  EXPECT_GT(lihat.size(), 1990u);  // collisions are rare in a million
}

// The key "JENIS" fills Jenis, so key matching ignores case. "pesan" is unescaped into Teks, a
// null in "fitur" becomes an empty string, unknown keys are skipped however deep, "bin" is not
// read from JSON, and text after the object is accepted.
TEST(UraiJson, HanyaBidangYangDipakaiDanKedalamanTerbatas) {
  auto p =
      uraiPesanRelay(R"({"JENIS":"remote_input","id":7,"pesan":"{\"t\":\"m\"}","fitur":["a",null],)"
                     R"("lain":{"x":[[1],{"y":2}]},"bin":"AAAA"} sisa)");
  ASSERT_TRUE(p) << p.error().teks;
  EXPECT_EQ(p->Jenis, "remote_input");
  EXPECT_EQ(p->ID, 7u);
  EXPECT_EQ(p->Teks, R"({"t":"m"})");
  EXPECT_EQ(p->Fitur, (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(p->Bin.empty());
  // Refused: empty input, a top level that is not an object, a negative or fractional id, a
  // non-string type, "fitur" that is not an array or holds an array, an object as "pesan", an
  // unclosed object and the bare token "nul".
  const char* salah[] = {
      "",
      "[1]",
      R"({"id":-1})",
      R"({"id":1.5})",
      R"({"jenis":5})",
      R"({"fitur":"a"})",
      R"({"fitur":[[]]})",
      R"({"pesan":{}})",
      R"({"jenis":"x")",
      "nul",
  };
  for (const char* j : salah) EXPECT_FALSE(uraiPesanRelay(j)) << j;
  // Nesting: the limit passes, one more level fails; a deep bomb fails at once.
  const std::string dalam16 = R"({"a":)" + std::string(15, '[') + std::string(15, ']') + "}";
  const std::string dalam17 = R"({"a":)" + std::string(16, '[') + std::string(16, ']') + "}";
  EXPECT_TRUE(uraiPesanRelay(dalam16));
  EXPECT_FALSE(uraiPesanRelay(dalam17));
  EXPECT_FALSE(uraiPesanRelay(std::string(16 << 20, '[')));
  // Only string-valued top-level members are kept, a repeated key keeps its last value ("a"
  // becomes "3"), and numbers and nested objects are dropped.
  auto t = teksObjek(R"({"a":"1","b":2,"a":"3","c":{"d":"e"}})");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (std::unordered_map<std::string, std::string>{{"a", "3"}}));
}

// Three failures per 1000 ms window: failures at t0, t0+1 and t0+2 fill the allowance, so the
// address is refused at +10 and still at +999 while another address is unaffected. A failure
// leaves once its age reaches the window, and the sweep at +5000 empties the map.
TEST(BatasCari, JendelaGeser) {
  using namespace std::chrono;
  BatasCari b(3, milliseconds(1000));
  BatasCari::Waktu t0{};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(b.boleh("1.2.3.4", t0));
    // Only the failure that uses up the allowance reports the trip.
    EXPECT_EQ(b.gagalCari("1.2.3.4", t0 + milliseconds(i)), i == 2);
  }
  EXPECT_FALSE(b.boleh("1.2.3.4", t0 + milliseconds(10)));
  EXPECT_TRUE(b.boleh("5.6.7.8", t0 + milliseconds(10)));
  EXPECT_FALSE(b.boleh("1.2.3.4", t0 + milliseconds(999)));
  EXPECT_TRUE(b.boleh("1.2.3.4", t0 + milliseconds(1001)));  // the first failure left the window
  b.bersihkan(t0 + milliseconds(5000));
  EXPECT_EQ(b.jumlahAlamat(), 0u);
}

// Expected statuses: 101 needs GET on /relay-sambung over HTTP/1.1 with the Upgrade token and
// "upgrade" in Connection, matched in any case, ignoring a query and accepting a Connection list.
// Another path gives 404, another method 405, a missing or different Upgrade or HTTP/1.0 gives
// 426, and a bad request line, a header without a colon or binary bytes give 400.
TEST(UpgradeHttp, StatusPermintaan) {
  const std::string baik =
      "GET /relay-sambung HTTP/1.1\r\nHost: r.test\r\nUser-Agent: x\r\n"
      "Upgrade: ruzirodivar-relay\r\nConnection: Upgrade\r\n\r\n";
  struct Kasus {
    std::string kepala;
    int status;
  } kasus[] = {
      {baik, 101},
      {"GET /relay-sambung?a=1 HTTP/1.1\r\nupgrade: Ruzirodivar-Relay\r\n"
       "connection: keep-alive, upgrade\r\n\r\n",
       101},
      {"GET /lain HTTP/1.1\r\nUpgrade: ruzirodivar-relay\r\nConnection: Upgrade\r\n\r\n", 404},
      {"POST /relay-sambung HTTP/1.1\r\nUpgrade: ruzirodivar-relay\r\nConnection: Upgrade\r\n\r\n",
       405},
      {"GET /relay-sambung HTTP/1.1\r\nHost: r\r\n\r\n", 426},
      {"GET /relay-sambung HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", 426},
      {"GET /relay-sambung HTTP/1.0\r\nUpgrade: ruzirodivar-relay\r\nConnection: Upgrade\r\n\r\n",
       426},
      {"GET /relay-sambung\r\n\r\n", 400},
      {"GET /relay-sambung HTTP/1.1\r\nTanpa titik dua\r\n\r\n", 400},
      {"\x01\x02\x03\r\n\r\n", 400},
  };
  for (const auto& k : kasus) EXPECT_EQ(periksaUpgrade(k.kepala), k.status) << k.kepala;
  // The end is just past the blank line, so bytes that follow, here a four-byte binary prefix, are
  // left for the framed protocol; without a blank line there is no end.
  EXPECT_EQ(akhirKepalaHttp(baik + "\x00\x00\x00\x05"), baik.size());
  EXPECT_EQ(akhirKepalaHttp("GET / HTTP/1.1\r\n"), std::string::npos);
  // The 101 reply repeats the Upgrade token, while an error reply tells the client the connection
  // closes.
  EXPECT_EQ(jawabanHttp(101),
            "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n"
            "Upgrade: ruzirodivar-relay\r\n\r\n");
  EXPECT_NE(jawabanHttp(404).find("Connection: close\r\n"), std::string::npos);
  // The proxy listener's client address header: any case, trimmed, only whole header names.
  EXPECT_EQ(nilaiKepala(baik, "user-agent"), "x");
  EXPECT_EQ(nilaiKepala("GET / HTTP/1.1\r\nx-real-ip:  192.0.2.7 \r\n\r\n", "X-Real-IP"),
            "192.0.2.7");
  EXPECT_EQ(nilaiKepala("GET / HTTP/1.1\r\nX-Real-IPs: 1\r\n\r\n", "X-Real-IP"), std::nullopt);
  EXPECT_EQ(nilaiKepala("X-Real-IP: 1\r\n\r\n", "X-Real-IP"), std::nullopt);  // request line
}

// The environment supplies tcp, ping and the look-up limit; the command line replaces tcp, while
// ping "3s" becomes 3000 ms and the limit 4 still come from the environment. "8MiB" is 8 << 20,
// and both "--name value" and "--name=value" forms are mixed.
TEST(Argumen, BarisPerintahDanLingkungan) {
  std::map<std::string, std::string> lingkungan = {{"KAVRA_RELAY_TCP", "0.0.0.0:2101"},
                                                   {"KAVRA_RELAY_PING", "3s"},
                                                   {"KAVRA_RELAY_LOOKUP_LIMIT", "4"}};
  auto baca = [&](const char* n) { return lingkungan.count(n) ? lingkungan[n] : std::string(); };
  std::vector<std::string> a = {"--tcp", "127.0.0.1:0", "--idle=250ms", "--host-frame-max",
                                "8MiB",  "--tls",       "[::1]:2100",   "--cert",
                                "c.pem", "--key=k.pem", "--threads",    "3"};
  auto r = uraiArgumen(a, baca);
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(r->atur.tcp, "127.0.0.1:0");  // the command line wins
  EXPECT_EQ(r->atur.tls, "[::1]:2100");
  EXPECT_EQ(r->atur.ping, std::chrono::milliseconds(3000));
  EXPECT_EQ(r->atur.diam, std::chrono::milliseconds(250));
  EXPECT_EQ(r->atur.bingkaiTuan, std::size_t{8} << 20);
  EXPECT_EQ(r->atur.batasCari, 4);
  EXPECT_EQ(r->atur.sertifikat, "c.pem");
  EXPECT_EQ(r->atur.kunci, "k.pem");
  EXPECT_EQ(r->atur.benang, 3u);
  EXPECT_FALSE(r->bantuan);

  auto kosong = [](const char*) { return std::string(); };
  // Refused: an option with no value, an unknown option, a word without dashes, an unknown
  // duration unit, the size unit T and zero threads.
  for (std::vector<std::string> salah : std::vector<std::vector<std::string>>{{"--tcp"},
                                                                              {"--tidak-ada", "1"},
                                                                              {"tcp"},
                                                                              {"--ping", "5x"},
                                                                              {"--queue-max", "1T"},
                                                                              {"--threads", "0"}}) {
    EXPECT_FALSE(uraiArgumen(salah, kosong)) << salah[0];
  }
  // --help parses with no listener given; the need for a listener is checked only by
  // periksaPengaturan.
  EXPECT_TRUE(uraiArgumen(std::vector<std::string>{"--help"}, kosong)->bantuan);
  auto bantuan = teksBantuan();
  for (const char* v : {"--tcp", "--tls", "--https", "--cert", "--key", "--lookup-limit",
                        "KAVRA_RELAY_QUEUE_MAX", "KAVRA_RELAY_VIEWER_FRAME_MAX"}) {
    EXPECT_NE(bantuan.find(v), std::string::npos) << v;
  }
}

// Trusted proxies add to loopback, from the environment or (replacing it) the command line,
// repeated or as a list; addresses and networks are checked.
TEST(Argumen, ProksiTepercayaDanBatasAlamat) {
  // The defaults are captured so each expectation reads as defaults plus the listed extras.
  const std::vector<std::string> bawaan = PengaturanRelay{}.proksiTepercaya;
  auto tambah = [&](std::vector<std::string> lagi) {
    auto v = bawaan;
    v.insert(v.end(), lagi.begin(), lagi.end());
    return v;
  };
  auto dariEnv = [](const char* n) {
    return std::string(n) == "KAVRA_RELAY_TRUSTED_PROXY" ? "10.0.0.5, 2001:db8::/32"
                                                         : std::string();
  };
  // The environment list is split at commas and trimmed of spaces; other options still parse
  // beside it.
  auto r = uraiArgumen(std::vector<std::string>{"--links-per-address=9"}, dariEnv);
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(r->atur.proksiTepercaya, tambah({"10.0.0.5", "2001:db8::/32"}));
  EXPECT_EQ(r->atur.tautanPerAlamat, 9);
  // Command-line values replace the environment's list but keep the defaults; repeated options add
  // up and each may hold a comma list.
  r = uraiArgumen(std::vector<std::string>{"--trusted-proxy", "10.0.0.6",
                                           "--trusted-proxy=10.0.0.7,192.168.0.0/16",
                                           "--ungreeted-per-address", "3"},
                  dariEnv);
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(r->atur.proksiTepercaya, tambah({"10.0.0.6", "10.0.0.7", "192.168.0.0/16"}));
  EXPECT_EQ(r->atur.belumSalamPerAlamat, 3);
  auto kosong = [](const char*) { return std::string(); };
  // Refused: an octet of 300, an IPv4 prefix over 32, a trailing comma that leaves an empty entry,
  // a host name and an IPv6 prefix over 128.
  for (const char* salah : {"10.0.0.300", "10.0.0.0/33", "10.0.0.1,", "proksi.lan", "::1/129"}) {
    EXPECT_FALSE(uraiArgumen(std::vector<std::string>{"--trusted-proxy", salah}, kosong)) << salah;
  }
  EXPECT_FALSE(uraiArgumen(std::vector<std::string>{"--links-per-address", "0"}, kosong));
  // A list set directly, bypassing the parser, is still checked by periksaPengaturan.
  PengaturanRelay a;
  a.tcp = "127.0.0.1:0";
  a.proksiTepercaya = {"bukan alamat"};
  EXPECT_FALSE(periksaPengaturan(a));

  // Who counts as a trusted proxy, by the default list and by networks.
  DaftarProksi d(tambah({"2001:db8::/32", "192.0.2.7"}));
  for (const char* ya : {"127.0.0.1", "127.0.0.2", "::1", "::ffff:127.0.0.1", "2001:db8:1::5",
                         "192.0.2.7", "::ffff:192.0.2.7"}) {
    EXPECT_TRUE(d.percaya(asio::ip::make_address(ya))) << ya;
  }
  for (const char* tidak : {"10.0.0.1", "128.0.0.1", "::2", "2001:db9::1", "192.0.2.8", "::"}) {
    EXPECT_FALSE(d.percaya(asio::ip::make_address(tidak))) << tidak;
  }
  // A mapped IPv4 address is keyed as plain IPv4 and an IPv6 address by its /64 network, so every
  // address in one /64 shares one per-address count.
  EXPECT_EQ(kunciAlamat(asio::ip::make_address("::ffff:192.0.2.7")), "192.0.2.7");
  EXPECT_EQ(kunciAlamat(asio::ip::make_address("2001:db8:1:2:3:4:5:6")), "2001:db8:1:2::/64");
}

TEST(Argumen, PengaturanYangTidakBisaJalan) {
  PengaturanRelay a;
  EXPECT_FALSE(periksaPengaturan(a));  // no listener
  a.tcp = "127.0.0.1:0";
  EXPECT_TRUE(periksaPengaturan(a));
  a.https = "127.0.0.1:0";
  EXPECT_FALSE(periksaPengaturan(a));  // no certificate
  a.https.clear();
  // A queue equal to the largest host frame is already refused, so the queue must be strictly
  // larger.
  a.antrian = a.bingkaiTuan;
  EXPECT_FALSE(periksaPengaturan(a));  // a host frame would not fit the queue
  // An upload chunk of 196,608 bytes as Base64 in JSON fits the default viewer cap.
  EXPECT_GT(PengaturanRelay{}.bingkaiPenonton, 196'608u * 4 / 3 + 1024);
}

// A relay of a group needs Redis, its own reachable address and the secret, all three.
TEST(Argumen, KelompokRelay) {
  const struct {
    const char* redis;
    const char* simpul;
    const char* rahasia;
    bool sah;
  } kasus[] = {
      {"redis://10.0.0.20:6379", "10.0.0.11:2110", "/etc/rahasia", true},
      {"redis://10.0.0.20", "[fd00::11]:2110", "/etc/rahasia", true},
      {"", "", "", true},
      {"redis://10.0.0.20:6379", "", "/etc/rahasia", false},
      {"redis://10.0.0.20:6379", "10.0.0.11:2110", "", false},
      {"", "10.0.0.11:2110", "/etc/rahasia", false},
      {"http://10.0.0.20", "10.0.0.11:2110", "/etc/rahasia", false},
      {"redis://10.0.0.20", ":2110", "/etc/rahasia", false},
      {"redis://10.0.0.20", "0.0.0.0:2110", "/etc/rahasia", false},
      {"redis://10.0.0.20", "[::]:2110", "/etc/rahasia", false},
  };
  for (const auto& k : kasus) {
    PengaturanRelay a;
    a.tcp = "127.0.0.1:0";
    a.redis = k.redis;
    a.simpul = k.simpul;
    a.rahasiaSimpul = k.rahasia;
    EXPECT_EQ(static_cast<bool>(periksaPengaturan(a)), k.sah) << k.redis << " " << k.simpul;
  }
  auto env = [](const char* n) -> std::string {
    return std::string(n) == "KAVRA_RELAY_NODE_SECRET" ? "/etc/rahasia" : "";
  };
  // The node secret comes from the environment, "2s" becomes the lease, and the --proxy-protocol
  // list is split at commas and trimmed into listener names.
  const std::vector<std::string> argv{
      "--tcp", ":1",           "--redis", "redis://r:1",      "--node",
      "n:2",   "--node-lease", "2s",      "--proxy-protocol", "tls, https"};
  auto r = uraiArgumen(argv, env);
  ASSERT_TRUE(r) << r.error().teks;
  EXPECT_EQ(r->atur.redis, "redis://r:1");
  EXPECT_EQ(r->atur.simpul, "n:2");
  EXPECT_EQ(r->atur.rahasiaSimpul, "/etc/rahasia");
  EXPECT_EQ(r->atur.sewaSimpul, std::chrono::seconds(2));
  EXPECT_EQ(r->atur.kepalaProksi, (std::vector<std::string>{"tls", "https"}));
  const std::vector<std::string> versi{"--version"};
  EXPECT_TRUE(uraiArgumen(versi, env)->versi);
  // "http" is not accepted as a --proxy-protocol name, so the whole parse fails.
  const std::vector<std::string> salah{"--tcp", ":1", "--proxy-protocol", "http"};
  EXPECT_FALSE(uraiArgumen(salah, env));
}

}  // namespace
}  // namespace kavra

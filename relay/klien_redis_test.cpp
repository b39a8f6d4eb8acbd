/*
 * Checks uraiUrlRedis against a table of good and bad URLs, then runs KlienRedis against a local
 * redis-server that the RedisLokalUji fixture starts for each test; every test is skipped when no
 * server is installed. The client tests cover reply kinds and database selection, per-thread order
 * with exactly one answer per command, error replies failing only their own command, a stopped,
 * frozen or restarted server, a full queue, and the destructor answering all that is queued.
 * Commands go out through minta; sinkron turns one into a blocking call through a promise, and
 * tunggu waits for every answer before results are read. CatatanSehat records the link changes
 * reported through saatBerubah.
 */
#include "relay/klien_redis.h"

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bantu/redis_lokal_uji.h"
#include "bantu/tunggu_uji.h"

namespace kavra {
namespace {

using namespace std::chrono_literals;
using Jenis = NilaiRedis::Jenis;

TEST(UrlRedis, TabelBaikDanBuruk) {
  struct Kasus {
    std::string url;
    std::string host;  // empty: must fail
    int port = 6379;
    int db = 0;
    std::string galat;  // part of the failure text
  };
  const std::vector<Kasus> tabel = {
      {"redis://127.0.0.1:6380", "127.0.0.1", 6380, 0, ""},
      {"redis://redis.lan", "redis.lan", 6379, 0, ""},
      {"redis://redis.lan/3", "redis.lan", 6379, 3, ""},
      {"redis://h:1/", "h", 1, 0, ""},
      {"redis://[::1]:7000/2", "::1", 7000, 2, ""},
      {"redis://[fe80::1]", "fe80::1", 6379, 0, ""},
      {"http://h:6379", "", 0, 0, "harus diawali redis://"},
      {"h:6379", "", 0, 0, "harus diawali redis://"},
      {"redis://user:pw@h:6379", "", 0, 0, "tidak didukung"},
      {"redis://", "", 0, 0, "host kosong"},
      {"redis://:6379", "", 0, 0, "host kosong"},
      {"redis://h:", "", 0, 0, "port kosong"},
      {"redis://h:0", "", 0, 0, "port harus 1 sampai 65535"},
      {"redis://h:65536", "", 0, 0, "port harus 1 sampai 65535"},
      {"redis://h:-1", "", 0, 0, "port harus 1 sampai 65535"},
      {"redis://h:63x", "", 0, 0, "port harus 1 sampai 65535"},
      {"redis://::1:6379", "", 0, 0, "IPv6 harus di dalam [ ]"},
      {"redis://[::1", "", 0, 0, "tanpa ]"},
      {"redis://[nope]:1", "", 0, 0, "IPv6 tidak sah"},
      {"redis://[::1]x", "", 0, 0, "setelah ]"},
      {"redis://h/x", "", 0, 0, "basis data"},
      {"redis://h/-1", "", 0, 0, "basis data"},
      {"redis://h p", "", 0, 0, "host tidak sah"},
  };
  for (const Kasus& k : tabel) {
    SCOPED_TRACE(k.url);
    auto a = uraiUrlRedis(k.url);
    if (k.host.empty()) {
      ASSERT_FALSE(a);
      // A find result of 0 means the quoted-URL prefix opens the failure text, not just appears
      // somewhere in it.
      EXPECT_EQ(a.error().teks.find("URL redis \"" + k.url + "\": "), 0u) << a.error().teks;
      EXPECT_NE(a.error().teks.find(k.galat), std::string::npos) << a.error().teks;
    } else {
      ASSERT_TRUE(a) << a.error().teks;
      EXPECT_EQ(a->host, k.host);
      EXPECT_EQ(a->port, k.port);
      EXPECT_EQ(a->db, k.db);
    }
  }
}

// The link changes seen by saatBerubah, in order.
struct CatatanSehat {
  std::mutex m;
  std::vector<std::pair<bool, std::string>> v;
  // The callback runs on the client's thread while the test thread may call salin, so both sides
  // take the same mutex.
  void pasang(KlienRedis& k) {
    k.saatBerubah([this](bool sehat, const std::string& sebab) {
      std::lock_guard<std::mutex> lk(m);
      v.emplace_back(sehat, sebab);
    });
  }
  // Returns a copy made under the lock, so checks read a stable snapshot while the client's thread
  // may still append.
  std::vector<std::pair<bool, std::string>> salin() {
    std::lock_guard<std::mutex> lk(m);
    return v;
  }
};

class KlienRedisUji : public ::testing::Test {
 protected:
  // GTEST_SKIP inside SetUp skips the test body; mulai must succeed before atur() can read the
  // server's port.
  void SetUp() override {
    if (!RedisLokalUji::ada()) GTEST_SKIP() << "redis-server is not installed";
    ASSERT_TRUE(redis_.mulai());
  }

  PengaturanRedis atur(int db = 0) {
    PengaturanRedis a;
    a.port = redis_.port();
    a.db = db;
    // Loopback answers at once; the limits only guard against a loaded machine's fsync stalls
    // and are waited for only where a test lowers them.
    a.sambung = 1s;
    a.perintah = 1s;
    // A 20 ms pause after a refused connect lets the retry loop in RedisMatiGagalLaluPulih reach
    // the restarted server soon after it listens.
    a.jedaCoba = 20ms;
    return a;
  }

  std::string alamat() const { return "127.0.0.1:" + std::to_string(redis_.port()); }

  // One command and its answer (or a failure when none comes in time).
  static Hasil<NilaiRedis> sinkron(KlienRedis& k, std::vector<std::string> argv) {
    // The promise sits in a shared_ptr because the callback can outlive this call: after a 10 s
    // time-out the function returns while the command is still queued, and its later answer must
    // still find a live promise.
    auto janji = std::make_shared<std::promise<Hasil<NilaiRedis>>>();
    auto f = janji->get_future();
    k.minta(std::move(argv), [janji](Hasil<NilaiRedis> h) { janji->set_value(std::move(h)); });
    if (f.wait_for(10s) != std::future_status::ready) return gagal("uji: tidak dijawab");
    return f.get();
  }

  RedisLokalUji redis_;
};

TEST_F(KlienRedisUji, JenisBalasanUtuhDanDbTerpilih) {
  KlienRedis k(atur(3));
  // Five bytes including a NUL and CR LF: the round trip checks that arguments are sent
  // binary-safe and that the reply keeps every byte.
  const std::string biner("a\0b\r\n", 5);
  auto set = sinkron(k, {"SET", "kunci", biner});
  ASSERT_TRUE(set) << set.error().teks;
  EXPECT_EQ(set->jenis, Jenis::Status);
  EXPECT_EQ(set->teks, "OK");
  auto get = sinkron(k, {"GET", "kunci"});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->jenis, Jenis::Teks);
  EXPECT_EQ(get->teks, biner);
  auto tiada = sinkron(k, {"GET", "tiada"});
  ASSERT_TRUE(tiada);
  EXPECT_EQ(tiada->jenis, Jenis::Nil);

  // Redis converts the Lua values as numbers to Bilangan, strings to Teks, false to Nil, a table
  // with ok to Status and nested tables to nested Larik, so one reply exercises every kind.
  auto e = sinkron(k, {"EVAL", "return {7, ARGV[1], false, {ok='BAIK'}, {-1, {2}}}", "0", "teks"});
  ASSERT_TRUE(e) << e.error().teks;
  ASSERT_EQ(e->jenis, Jenis::Larik);
  ASSERT_EQ(e->larik.size(), 5u);
  EXPECT_EQ(e->larik[0].jenis, Jenis::Bilangan);
  EXPECT_EQ(e->larik[0].bilangan, 7);
  EXPECT_EQ(e->larik[1].jenis, Jenis::Teks);
  EXPECT_EQ(e->larik[1].teks, "teks");
  EXPECT_EQ(e->larik[2].jenis, Jenis::Nil);
  EXPECT_EQ(e->larik[3].jenis, Jenis::Status);
  EXPECT_EQ(e->larik[3].teks, "BAIK");
  const NilaiRedis& dalam = e->larik[4];
  ASSERT_EQ(dalam.jenis, Jenis::Larik);
  ASSERT_EQ(dalam.larik.size(), 2u);
  EXPECT_EQ(dalam.larik[0].bilangan, -1);
  ASSERT_EQ(dalam.larik[1].jenis, Jenis::Larik);
  ASSERT_EQ(dalam.larik[1].larik.size(), 1u);
  EXPECT_EQ(dalam.larik[1].larik[0].bilangan, 2);

  // The key went to database 3, not 0.
  auto db0 = redis_.jalankan({"EXISTS", "kunci"});
  // A count of 0 from the fixture's own connection, while GET through the client found the key,
  // shows the two looked at different databases.
  ASSERT_TRUE(db0);
  EXPECT_EQ(db0->bilangan, 0);
  EXPECT_TRUE(k.sehat());
  EXPECT_EQ(k.galat(), 0u);
}

TEST_F(KlienRedisUji, UrutanPerBenangDanSatuJawabanTiapPerintah) {
  // 4 threads of 500 commands give 2000 commands in all, the count pulangPergi must reach below.
  constexpr int kBenang = 4, kPerBenang = 500;
  KlienRedis k(atur());
  // Callbacks run on the client's thread only, so these need no lock; tunggu() publishes them.
  std::array<std::vector<int>, kBenang> urutan;
  std::array<std::vector<int>, kBenang> hitung;
  std::array<int, kBenang> salah{};
  for (auto& h : hitung) h.assign(kPerBenang, 0);
  std::vector<std::thread> benang;
  for (int b = 0; b < kBenang; ++b) {
    // Each thread pushes onto its own list, so RPUSH of value i returns i + 1 only if that
    // thread's commands reached the server in the order they were queued.
    benang.emplace_back([&, b] {
      for (int i = 0; i < kPerBenang; ++i) {
        k.minta({"RPUSH", "daftar" + std::to_string(b), std::to_string(i)},
                [&, b, i](Hasil<NilaiRedis> h) {
                  ++hitung[b][i];
                  urutan[b].push_back(i);
                  // RPUSH answers the new length: the server saw this thread's order too.
                  if (!h || h->bilangan != i + 1) ++salah[b];
                });
      }
    });
  }
  // Joining first makes every minta happen before tunggu is called, so tunggu covers all 2000
  // commands.
  for (auto& t : benang) t.join();
  k.tunggu();
  for (int b = 0; b < kBenang; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(salah[b], 0);
    ASSERT_EQ(urutan[b].size(), static_cast<std::size_t>(kPerBenang));
    for (int i = 0; i < kPerBenang; ++i) {
      EXPECT_EQ(urutan[b][i], i);
      // hitung proves exactly one answer per command; urutan proves the callbacks of one thread
      // ran in queue order.
      EXPECT_EQ(hitung[b][i], 1);
    }
  }
  EXPECT_EQ(k.pulangPergi(), static_cast<std::uint64_t>(kBenang * kPerBenang));

  // A callback may queue the next command.
  auto janji = std::make_shared<std::promise<std::string>>();
  auto f = janji->get_future();
  // The inner minta is called on the client's own thread from inside a callback; the 10 s wait on
  // the future fails the test if that command is never answered.
  k.minta({"SET", "berantai", "ya"}, [&k, janji](Hasil<NilaiRedis>) {
    k.minta({"GET", "berantai"},
            [janji](Hasil<NilaiRedis> h) { janji->set_value(h ? h->teks : h.error().teks); });
  });
  ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(f.get(), "ya");
}

TEST_F(KlienRedisUji, BalasanGalatHanyaMenggagalkanPerintahnya) {
  KlienRedis k(atur());
  // One batch: the failures in it must not shift the replies of the others.
  std::vector<std::optional<Hasil<NilaiRedis>>> hasil(5);
  // All five are queued back to back so they can share a batch; the empty argv fails with "redis:
  // perintah kosong", and the EVAL syntax error and the error_reply nested inside an array each
  // fail only their own command.
  const std::vector<std::vector<std::string>> perintah = {
      {"SET", "x", "1"},
      {"EVAL", "return x(", "0"},
      {},
      {"EVAL", "return {1, redis.error_reply('RUSAK di dalam')}", "0"},
      {"GET", "x"},
  };
  for (std::size_t i = 0; i < perintah.size(); ++i) {
    k.minta(perintah[i], [&hasil, i](Hasil<NilaiRedis> h) { hasil[i] = std::move(h); });
  }
  k.tunggu();
  for (auto& h : hasil) ASSERT_TRUE(h.has_value());
  EXPECT_TRUE(*hasil[0]);
  ASSERT_FALSE(*hasil[1]);
  EXPECT_EQ(hasil[1]->error().teks.rfind("redis: ERR", 0), 0u) << hasil[1]->error().teks;
  ASSERT_FALSE(*hasil[2]);
  EXPECT_EQ(hasil[2]->error().teks, "redis: perintah kosong");
  ASSERT_FALSE(*hasil[3]);
  EXPECT_EQ(hasil[3]->error().teks, "redis: RUSAK di dalam");
  ASSERT_TRUE(*hasil[4]);
  EXPECT_EQ((*hasil[4])->teks, "1");
  // Three failures count as errors, but only four round trips: the empty command never reaches
  // Redis.
  EXPECT_EQ(k.galat(), 3u);
  EXPECT_EQ(k.pulangPergi(), 4u);
  EXPECT_TRUE(k.sehat());
}

TEST_F(KlienRedisUji, RedisMatiGagalLaluPulih) {
  // Database 2 means the value is found after the restart only if SELECT is sent again on the new
  // link.
  KlienRedis k(atur(2));
  CatatanSehat catat;
  catat.pasang(k);
  ASSERT_TRUE(sinkron(k, {"SET", "tetap", "ada"}));
  EXPECT_TRUE(k.sehat());
  // The first success reports the link up once.
  ASSERT_EQ(catat.salin().size(), 1u);
  EXPECT_TRUE(catat.salin()[0].first);

  redis_.henti();
  // The broken link, then refused connects, then the pause: every command fails, naming Redis.
  for (int i = 0; i < 3; ++i) {
    std::vector<Hasil<NilaiRedis>> hasil;
    for (int j = 0; j < 3; ++j) {
      k.minta({"GET", "tetap"}, [&hasil](Hasil<NilaiRedis> h) { hasil.push_back(std::move(h)); });
    }
    k.tunggu();
    ASSERT_EQ(hasil.size(), 3u);
    for (auto& h : hasil) {
      ASSERT_FALSE(h);
      EXPECT_NE(h.error().teks.find("redis " + alamat()), std::string::npos) << h.error().teks;
    }
    EXPECT_FALSE(k.sehat());
  }
  auto turun = catat.salin();
  // Nine failures but only one new entry: saatBerubah reports changes of the link, not each
  // failure.
  ASSERT_EQ(turun.size(), 2u);
  EXPECT_FALSE(turun[1].first);
  EXPECT_NE(turun[1].second.find(alamat()), std::string::npos) << turun[1].second;

  // mulaiLagi(false) restarts keeping the data, as the last test of this file checks.
  ASSERT_TRUE(redis_.mulaiLagi(false));
  std::string nilai;
  // Early attempts may fail during the pause or before the server listens; tungguSampai repeats
  // the command until one succeeds or 10 s pass.
  ASSERT_TRUE(tungguSampai(
      [&] {
        auto h = sinkron(k, {"GET", "tetap"});
        if (h) nilai = h->teks;
        return h.has_value();
      },
      10s));
  // Kept across the restart and read from database 2 again after the reconnect.
  EXPECT_EQ(nilai, "ada");
  EXPECT_TRUE(k.sehat());
  auto naik = catat.salin();
  // A third entry: the link reported up again.
  ASSERT_EQ(naik.size(), 3u);
  EXPECT_TRUE(naik[2].first);
}

TEST_F(KlienRedisUji, SelamaJedaTidakMencobaSambung) {
  PengaturanRedis a = atur();
  a.jedaCoba = 1h;  // never waited for: the test ends during the pause
  KlienRedis k(a);
  ASSERT_TRUE(sinkron(k, {"PING"}));
  redis_.henti();
  // The first PING after the stop meets the broken link; its failure is discarded here.
  abaikan(sinkron(k, {"PING"}));  // the broken link
  auto tolak = sinkron(k, {"PING"});
  ASSERT_FALSE(tolak);
  // The next PING falls inside the pause and fails at once with the "tidak terjangkau" text that
  // begins with the address.
  EXPECT_EQ(tolak.error().teks.rfind("redis " + alamat() + " tidak terjangkau: ", 0), 0u)
      << tolak.error().teks;
  ASSERT_TRUE(redis_.mulaiLagi(false));
  auto lagi = sinkron(k, {"PING"});
  ASSERT_FALSE(lagi);
  // With the server back but the hour-long pause still running, the same stored text is returned,
  // so no connect was tried.
  EXPECT_EQ(lagi.error().teks, tolak.error().teks);
  EXPECT_FALSE(k.sehat());
}

TEST_F(KlienRedisUji, RedisDiamGagalDenganWaktuHabis) {
  PengaturanRedis a = atur();
  // A 50 ms reply limit lets the frozen server trip the time-out quickly.
  a.perintah = 50ms;
  KlienRedis k(a);
  CatatanSehat catat;
  catat.pasang(k);
  ASSERT_TRUE(sinkron(k, {"SET", "a", "1"}));
  redis_.beku(true);
  auto h = sinkron(k, {"GET", "a"});
  redis_.beku(false);
  ASSERT_FALSE(h);
  // A time-out fails with kind WaktuHabis and a text naming the address followed by "tidak
  // menjawab".
  EXPECT_EQ(h.error().jenis, JenisGalat::WaktuHabis);
  EXPECT_NE(h.error().teks.find("redis " + alamat() + ": tidak menjawab"), std::string::npos)
      << h.error().teks;
  // Two entries: the first success, then the link going down on the time-out.
  ASSERT_EQ(catat.salin().size(), 2u);
  // The late reply of the old link must not be taken for a new command's.
  auto baru = sinkron(k, {"ECHO", "baru"});
  ASSERT_TRUE(baru) << baru.error().teks;
  EXPECT_EQ(baru->teks, "baru");
  // A third entry: the link came up again for ECHO, whose reply is "baru" and not the late GET
  // reply.
  EXPECT_EQ(catat.salin().size(), 3u);
}

TEST_F(KlienRedisUji, AntrianPenuhDitolakDiBenangKlien) {
  PengaturanRedis a = atur();
  // A limit of 4 waiting commands.
  a.antrianMaks = 4;
  KlienRedis k(a);
  std::promise<void> mulai, lepas;
  auto dilepas = lepas.get_future().share();
  // This callback holds the client's thread until lepas is set, so the six PINGs queued next pile
  // up: the first four fit, the fifth and sixth go past antrianMaks.
  k.minta({"PING"}, [&mulai, dilepas](Hasil<NilaiRedis>) {
    mulai.set_value();
    dilepas.wait();  // holds the client's thread while the queue fills
  });
  mulai.get_future().wait();
  const auto penguji = std::this_thread::get_id();
  std::vector<Hasil<NilaiRedis>> hasil;
  int diBenangPenguji = 0;
  for (int i = 0; i < 6; ++i) {
    // If a refused command were answered inside minta on this thread, diBenangPenguji would count
    // it; it must stay 0.
    k.minta({"PING"}, [&](Hasil<NilaiRedis> h) {
      if (std::this_thread::get_id() == penguji) ++diBenangPenguji;
      hasil.push_back(std::move(h));
    });
  }
  lepas.set_value();
  k.tunggu();
  EXPECT_EQ(diBenangPenguji, 0);
  ASSERT_EQ(hasil.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    if (i < 4) {
      EXPECT_TRUE(hasil[i]);
    } else {
      ASSERT_FALSE(hasil[i]);
      EXPECT_EQ(hasil[i].error().teks, "redis " + alamat() + ": antrian penuh (4 perintah)");
    }
  }
}

TEST_F(KlienRedisUji, DestruktorMenjawabSetiapAntrian) {
  // The first pass runs with the server up; the second stops it and it stays stopped.
  for (const bool hidup : {true, false}) {
    SCOPED_TRACE(hidup);
    if (!hidup) redis_.henti();
    constexpr int kJumlah = 3000;  // more than one batch
    std::vector<int> hitung(kJumlah, 0);
    int berhasil = 0;
    {
      KlienRedis k(atur());
      for (int i = 0; i < kJumlah; ++i) {
        k.minta({"RPUSH", "akhir", "x"}, [&, i](Hasil<NilaiRedis> h) {
          ++hitung[i];
          if (h) ++berhasil;
        });
      }
    }
    // Leaving the scope ran the destructor, which must have answered each of the 3000 commands
    // exactly once: all succeed with the server up, all fail with it down.
    for (int i = 0; i < kJumlah; ++i) ASSERT_EQ(hitung[i], 1) << i;
    EXPECT_EQ(berhasil, hidup ? kJumlah : 0);
    if (hidup) {
      auto n = redis_.jalankan({"LLEN", "akhir"});
      ASSERT_TRUE(n);
      EXPECT_EQ(n->bilangan, kJumlah);
    }
  }
}

// The fixture itself: every write survives SIGKILL; a restart asked to be empty has no keys.
TEST_F(KlienRedisUji, PelayanUjiMenyimpanKecualiDikosongkan) {
  ASSERT_TRUE(redis_.jalankan({"SET", "awet", "1"}));
  // Killed without a chance to save, so the key below survives only if the server writes it at
  // once.
  redis_.bunuh();
  EXPECT_FALSE(redis_.jalankan({"PING"}));
  ASSERT_TRUE(redis_.mulaiLagi(false));
  auto ada = redis_.jalankan({"GET", "awet"});
  ASSERT_TRUE(ada) << ada.error().teks;
  EXPECT_EQ(ada->teks, "1");
  // mulaiLagi(true) restarts with no keys, so DBSIZE is 0.
  ASSERT_TRUE(redis_.mulaiLagi(true));
  auto kosong = redis_.jalankan({"DBSIZE"});
  ASSERT_TRUE(kosong) << kosong.error().teks;
  EXPECT_EQ(kosong->bilangan, 0);
}

}  // namespace
}  // namespace kavra

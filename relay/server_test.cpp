// The relay over real sockets on loopback: greetings, codes, pairing, forwarding, disconnect
// notices, ping and silence, look-up limit, slow consumers and bad input.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "bantu/server_relay_uji.h"
#include "bantu/tunggu_uji.h"
#include "dasar/format.h"
#include "protokol/bingkai.h"
#include "relay/salam.h"
#include "relay/server_relay.h"

namespace kavra {
namespace {

using ms = std::chrono::milliseconds;

std::vector<std::uint8_t> acakBita(std::size_t n, unsigned benih) {
  std::mt19937 g(benih);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(g());
  return v;
}

class RelayUji : public ServerRelayUji {
 protected:
  // A registered host; `kode` receives its code.
  std::unique_ptr<KlienRelayUji> tuan(std::string* kode, const std::string& toko = "KAVR!tuan",
                                      const std::string& kodeLama = {}) {
    auto k = sambung();
    auto siap = k->salamTuan(toko, kodeLama);
    EXPECT_TRUE(siap) << (siap ? "" : siap.error().teks);
    if (siap) *kode = nlohmann::json::parse(*siap).value("kode", "");
    return k;
  }

  // A viewer paired with `t` (code `kode`); reads the host's "remote_mulai".
  Pasangan pasangkan(std::unique_ptr<KlienRelayUji> t, const std::string& kode) {
    Pasangan p{std::move(t), sambung()};
    auto siap = p.penonton->salamPenonton(kode);
    EXPECT_TRUE(siap);
    auto mulai = p.tuan->baca();
    EXPECT_TRUE(mulai);
    if (mulai) {
      EXPECT_EQ(mulai->Jenis, "remote_mulai");
      p.id = mulai->ID;
    }
    return p;
  }

  Pasangan pasangan() {
    std::string kode;
    auto t = tuan(&kode);
    return pasangkan(std::move(t), kode);
  }
};

TEST_F(RelayUji, SalamTuanDanPenontonBerpasangan) {
  mulai();
  std::string kode;
  auto t = tuan(&kode);
  EXPECT_TRUE(kodeSah(kode)) << kode;

  auto v = sambung();
  auto siap = v->salamPenonton(kode, "tetap:2", "laptop-ani");
  ASSERT_TRUE(siap);
  auto jawab = nlohmann::json::parse(*siap);
  EXPECT_EQ(jawab["komputer"], "tuan-pc");
  EXPECT_EQ(jawab["os"], "Linux Uji");
  EXPECT_FALSE(jawab.contains("pengguna"));

  auto mulaiSesi = t->baca();
  ASSERT_TRUE(mulaiSesi);
  EXPECT_EQ(mulaiSesi->Jenis, "remote_mulai");
  EXPECT_NE(mulaiSesi->ID, 0u);
  EXPECT_EQ(mulaiSesi->Nama, "laptop-ani");
  EXPECT_EQ(mulaiSesi->Teks, "tetap:2");

  // A second viewer of the same host gets a session of its own.
  auto v2 = sambung();
  ASSERT_TRUE(v2->salamPenonton(kode, ""));
  auto mulai2 = t->baca();
  ASSERT_TRUE(mulai2);
  EXPECT_NE(mulai2->ID, mulaiSesi->ID);
  EXPECT_EQ(mulai2->Teks, "");
  EXPECT_EQ(server_->statistik().sesi, 2);
}

TEST_F(RelayUji, KodeLamaKembaliHanyaKeAplikasiYangSama) {
  mulai();
  std::string kode;
  auto a = tuan(&kode, "KAVR!aaaa");
  // While the code is online, even the same application gets another one.
  std::string kode2;
  auto a2 = tuan(&kode2, "KAVR!aaaa", kode);
  EXPECT_NE(kode2, kode);
  a.reset();
  a2.reset();
  // The relay notices the closed links; another application offering the code gets a new one.
  std::string lain;
  tungguSampai([&] { return server_->statistik().tuan == 0; }, ms(1000), ms(10));
  auto b = tuan(&lain, "KAVR!bbbb", kode);
  EXPECT_NE(lain, kode);
  std::string lagi;
  auto c = tuan(&lagi, "KAVR!aaaa", kode);
  EXPECT_EQ(lagi, kode);
}

TEST_F(RelayUji, KodeTakDikenalDitolak) {
  mulai();
  auto v = sambung();
  auto siap = v->salamPenonton("123456");
  ASSERT_FALSE(siap);
  EXPECT_EQ(siap.error().teks, susunTeks(kTolakTakDikenal, "123456"));
  EXPECT_TRUE(v->tungguTutup());
}

TEST_F(RelayUji, MeneruskanBerurutanKeduaArah) {
  mulai();
  auto p = pasangan();
  ASSERT_NE(p.id, 0u);
  // Host to viewer: JSON, a gzip-sized text and binary frames of several sizes, byte for byte.
  std::vector<std::vector<std::uint8_t>> terkirim;
  auto json = [&](const Pesan& m) {
    auto b = bingkaiJson(m);
    terkirim.push_back(*b);
    ASSERT_TRUE(p.tuan->kirimMentah(*b));
  };
  auto biner = [&](std::size_t n, unsigned benih) {
    auto bin = acakBita(n, benih);
    auto k = *kepalaBiner("remote_layar", p.id, bin.size());
    k.insert(k.end(), bin.begin(), bin.end());
    terkirim.push_back(k);
    ASSERT_TRUE(p.tuan->kirimMentah(k));
  };
  json(pesan("remote_info", p.id, "Menunggu izin"));
  biner(0, 1);
  biner(70000, 2);
  json(pesan("remote_teks", p.id, std::string(9000, 'a')));  // goes as gzip
  biner(3 << 20, 3);
  biner(17, 4);
  json(pesan("remote_selesai", p.id, "Selesai di sana"));
  for (std::size_t i = 0; i < terkirim.size(); ++i) {
    auto b = p.penonton->bacaBingkai();
    ASSERT_TRUE(b) << i << ": " << b.error().teks;
    EXPECT_TRUE(b->mentah == terkirim[i]) << "frame " << i << " " << b->pesan.Jenis;
  }
  // After "remote_selesai" the relay ends the session and closes the viewer.
  EXPECT_TRUE(p.penonton->tungguTutup());
}

TEST_F(RelayUji, PenontonKeTuanMendapatId) {
  mulai();
  auto p = pasangan();
  auto input = pesan("remote_input", 0, R"({"t":"m","x":1})");
  ASSERT_TRUE(p.penonton->kirim(input));
  ASSERT_TRUE(p.penonton->kirim(pesan("remote_opsi", 0, "tetap:1")));
  ASSERT_TRUE(p.penonton->kirim(pesan("remote_ack", 77)));  // a wrong ID is replaced
  ASSERT_TRUE(p.penonton->kirim(pesan("remote_halo")));     // not a session kind: dropped
  auto berkas = acakBita(196'608, 9);
  ASSERT_TRUE(p.penonton->kirimBiner("remote_input", 0, berkas));
  ASSERT_TRUE(p.penonton->kirim(pesan("remote_henti")));
  const char* urutan[] = {"remote_input", "remote_opsi", "remote_ack", "remote_input",
                          "remote_henti"};
  int biner = 0;
  for (const char* j : urutan) {
    auto m = p.tuan->baca();
    ASSERT_TRUE(m) << j;
    EXPECT_EQ(m->Jenis, j);
    EXPECT_EQ(m->ID, p.id);
    if (!m->Bin.empty()) {
      ++biner;
      EXPECT_TRUE(std::ranges::equal(m->Bin.span(), berkas)) << "only the ID is changed";
    }
  }
  EXPECT_EQ(biner, 1);
  // The viewer leaves after its "remote_henti": no second notice to the host.
  p.penonton.reset();
  auto lagi = p.tuan->baca(ms(300));
  EXPECT_FALSE(lagi) << lagi->Jenis;
}

TEST_F(RelayUji, PemberitahuanSaatSalahSatuPergi) {
  mulai();
  auto p = pasangan();
  p.penonton.reset();
  auto henti = p.tuan->baca();
  ASSERT_TRUE(henti);
  EXPECT_EQ(henti->Jenis, "remote_henti");
  EXPECT_EQ(henti->ID, p.id);

  auto q = pasangan();
  q.tuan.reset();
  auto selesai = q.penonton->baca();
  ASSERT_TRUE(selesai);
  EXPECT_EQ(selesai->Jenis, "remote_selesai");
  EXPECT_EQ(selesai->ID, q.id);
  EXPECT_EQ(selesai->Teks, kSelesaiTuanPergi);
  EXPECT_TRUE(q.penonton->tungguTutup());
}

TEST_F(RelayUji, BingkaiTuanUntukSesiLainDibuang) {
  mulai();
  std::string kode;
  auto t = tuan(&kode);
  auto v1 = sambung();
  ASSERT_TRUE(v1->salamPenonton(kode));
  auto id1 = t->ambil().ID;
  auto v2 = sambung();
  ASSERT_TRUE(v2->salamPenonton(kode));
  auto id2 = t->ambil().ID;
  ASSERT_TRUE(t->kirim(pesan("remote_info", id1 ^ id2, "asing")));
  ASSERT_TRUE(t->kirim(pesan("remote_info", 0, "tanpa id")));
  ASSERT_TRUE(t->kirim(pesan("remote_info", id2, "untuk dua")));
  ASSERT_TRUE(t->kirim(pesan("remote_info", id1, "untuk satu")));
  EXPECT_EQ(v1->ambil().Teks, "untuk satu");
  EXPECT_EQ(v2->ambil().Teks, "untuk dua");
  EXPECT_FALSE(v1->baca(ms(200)));
  EXPECT_GE(server_->statistik().dibuang, 2u);
}

TEST_F(RelayUji, PingDanTautanDiam) {
  mulai([](PengaturanRelay& a) {
    a.ping = ms(40);
    a.diam = ms(600);
  });
  auto p = pasangan();
  auto bisu = sambung();
  auto setengah = sambung();
  std::uint8_t awal[] = {0, 0, 0};
  ASSERT_TRUE(setengah->kirimMentah(awal));
  // The host answers every ping and stays; the viewer stays silent and is closed.
  int ping = 0;
  auto akhir = std::chrono::steady_clock::now() + ms(1500);
  bool penontonTutup = false;
  while (std::chrono::steady_clock::now() < akhir) {
    auto b = p.tuan->bacaBingkai(ms(100));
    if (b && b->pesan.Jenis == "ping") {
      ++ping;
      ASSERT_TRUE(p.tuan->kirim(pesan("pong")));
    }
    if (b && b->pesan.Jenis == "remote_henti") penontonTutup = true;
  }
  EXPECT_GE(ping, 8);
  EXPECT_TRUE(penontonTutup);
  EXPECT_TRUE(p.penonton->tungguTutup(ms(1000)));
  // The answering host is still there.
  ASSERT_TRUE(p.tuan->kirim(pesan("pong")));
  EXPECT_TRUE(p.tuan->bacaBingkai(ms(500)));
  // A link that never greets, or stops in the middle of a frame, was closed too, unanswered.
  auto b = bisu->bacaBingkai(ms(1000));
  EXPECT_FALSE(b) << b->pesan.Jenis;
  EXPECT_TRUE(bisu->tungguTutup(ms(1000)));
  EXPECT_TRUE(setengah->tungguTutup(ms(1000)));
}

TEST_F(RelayUji, BatasKodeSalahPerAlamat) {
  mulai([](PengaturanRelay& a) { a.batasCari = 3; });
  std::string kode;
  auto t = tuan(&kode);
  std::string salah = kode == "000000" ? "000001" : "000000";
  for (int i = 0; i < 3; ++i) {
    auto v = sambung();
    auto r = v->salamPenonton(salah);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().teks, susunTeks(kTolakTakDikenal, salah));
  }
  // Now even the right code is refused from this address...
  auto v = sambung();
  auto r = v->salamPenonton(kode);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().teks, kTolakBatasCari);
  // ...but not from another one.
  auto lain = sambung("127.0.0.2");
  EXPECT_TRUE(lain->salamPenonton(kode));
}

TEST_F(RelayUji, PenerimaLambatDitutup) {
  mulai([](PengaturanRelay& a) {
    a.antrian = 4 << 20;
    a.bingkaiTuan = 256 << 10;
    a.tertinggal = ms(300);
  });
  auto p = pasangan();  // the viewer never reads from here on
  std::atomic<bool> berhenti{false};
  auto bingkai = *kepalaBiner("remote_layar", p.id, 64 << 10);
  auto bin = acakBita(64 << 10, 5);
  bingkai.insert(bingkai.end(), bin.begin(), bin.end());
  // Writes with plain system calls: the test peer's own I/O belongs to the reading thread.
  std::thread penulis([&, fd = p.tuan->fd()] {
    std::size_t kirim = 0;
    while (!berhenti) {
      pollfd pf{fd, POLLOUT, 0};
      if (::poll(&pf, 1, 50) <= 0) continue;
      auto n = ::send(fd, bingkai.data() + kirim, bingkai.size() - kirim, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) break;
      if (n > 0) kirim = (kirim + static_cast<std::size_t>(n)) % bingkai.size();
    }
  });
  std::optional<Pesan> henti;
  auto akhir = std::chrono::steady_clock::now() + ms(10000);
  while (!henti && std::chrono::steady_clock::now() < akhir) {
    auto m = p.tuan->baca(ms(200));
    if (m && m->Jenis == "remote_henti") henti = *m;
  }
  berhenti = true;
  penulis.join();
  ASSERT_TRUE(henti);
  EXPECT_EQ(henti->ID, p.id);
  // The relay itself is fine.
  std::string kode;
  auto lain = tuan(&kode, "KAVR!lain");
  EXPECT_TRUE(kodeSah(kode));
}

TEST_F(RelayUji, MasukanBurukHanyaMengenaiTautannyaSendiri) {
  // Made before the links exist: compressing takes a while under the sanitizers.
  auto bom = *bingkaiJson(pesan("remote_input", 0, std::string(8 << 20, 'a')));
  ASSERT_EQ(bom[4], 1);
  ASSERT_LT(bom.size(), 64u << 10);
  mulai();
  auto saksi = pasangan();

  struct Kasus {
    const char* nama;
    std::vector<std::uint8_t> bita;
    const char* tolak;  // expected refusal text, or nullptr for a plain close
  };
  auto teks = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  auto json = [](std::string_view s) {
    // Sized once and filled by copy: growing by insert makes g++ 12 -O3 warn about a read from
    // an empty region (stringop-overread) that cannot happen.
    auto p = susunPrefix(static_cast<std::uint32_t>(s.size()), 0);
    std::vector<std::uint8_t> v(p.size() + s.size());
    std::copy(p.begin(), p.end(), v.begin());
    std::copy(s.begin(), s.end(), v.begin() + static_cast<std::ptrdiff_t>(p.size()));
    return v;
  };
  Kasus kasus[] = {
      {"sampah", acakBita(3000, 11), nullptr},
      {"512 MiB", {0x20, 0x00, 0x00, 0x00, 0x00}, nullptr},
      {"bukan json", json("halo tamu!"), kTolakBaca},
      {"json bukan objek", json("[1,2,3]"), kTolakBaca},
      {"jenis lain", json(R"({"jenis":"remote_input","pesan":"{}"})"), kTolakJenis},
      {"gzip rusak", {0, 0, 0, 3, 1, 1, 2, 3}, kTolakBaca},
      {"biner rusak", {0, 0, 0, 3, 2, 9, 9, 9}, kTolakBaca},
      {"http", teks("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), nullptr},
  };
  for (const auto& k : kasus) {
    auto c = sambung();
    ASSERT_TRUE(c->kirimMentah(k.bita)) << k.nama;
    if (k.tolak) {
      auto m = c->bacaBingkai();
      ASSERT_TRUE(m) << k.nama;
      EXPECT_EQ(m->pesan.Jenis, kJenisTolak) << k.nama;
      EXPECT_EQ(m->pesan.Teks, k.tolak) << k.nama;
    }
    EXPECT_TRUE(c->tungguTutup()) << k.nama;
  }
  // A viewer whose session is gone sends session frames: dropped, the link stays.
  auto yatim = pasangan();
  yatim.tuan.reset();
  auto selesai = yatim.penonton->baca();
  ASSERT_TRUE(selesai);
  EXPECT_EQ(selesai->Jenis, "remote_selesai");
  yatim.penonton->kirim(pesan("remote_input", 5, "{}"));
  yatim.penonton->kirimBiner("remote_input", 5, acakBita(64, 3));

  // A small gzip frame that would inflate far past the viewer's cap: dropped, the link stays.
  ASSERT_TRUE(saksi.penonton->kirimMentah(bom));

  // A second greeting gets one refusal and the link stays admitted.
  ASSERT_TRUE(saksi.penonton->kirim([] {
    Pesan p = pesan("halo_tamu", 0, R"({"kode":"000000"})");
    p.Fitur = {"lihat"};
    return p;
  }()));
  auto kedua = saksi.penonton->baca();
  ASSERT_TRUE(kedua);
  EXPECT_EQ(kedua->Teks, kTolakKedua);
  // The bystander session still works both ways.
  ASSERT_TRUE(saksi.tuan->kirim(pesan("remote_info", saksi.id, "masih")));
  auto info = saksi.penonton->baca();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Teks, "masih");
  ASSERT_TRUE(saksi.penonton->kirim(pesan("remote_ack")));
  auto ack = saksi.tuan->baca();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->Jenis, "remote_ack");
}

TEST_F(RelayUji, HentiMenutupSemuaTautan) {
  mulai();
  auto p = pasangan();
  server_->henti();
  EXPECT_TRUE(p.tuan->tungguTutup(ms(1000)));
  EXPECT_TRUE(p.penonton->tungguTutup(ms(1000)));
}

}  // namespace
}  // namespace kavra

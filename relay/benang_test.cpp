// The relay on a pool of I/O threads: sessions streaming at once keep their frames in order and
// apart, many viewers sending to one host at once reach it whole and in order, a producer held
// back by a slow viewer is woken when it drains, and the memory budget comes back to zero once
// every link is gone.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "bantu/server_relay_uji.h"
#include "bantu/tunggu_uji.h"
#include "relay/server_relay.h"

namespace kavra {
namespace {

using ms = std::chrono::milliseconds;

// The payload of frame `urut` of session `sesi`: its size varies, its bytes name both.
std::vector<std::uint8_t> isiBingkai(int sesi, int urut) {
  std::vector<std::uint8_t> v(1 + static_cast<std::size_t>((urut * 7919 + sesi * 131) % 90000));
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = static_cast<std::uint8_t>(sesi * 31 + urut + i);
  }
  return v;
}

class RelayBenangUji : public ServerRelayUji {
 protected:
  void mulai(const std::function<void(PengaturanRelay&)>& ubah = {}) {
    ServerRelayUji::mulai([&](PengaturanRelay& a) {
      a.benang = 4;  // more threads than this machine may have cores: more interleaving
      if (ubah) ubah(a);
    });
  }

  Pasangan pasangan(int nomor) {
    Pasangan p;
    auto port = server_->port(JenisDengar::Tcp);
    p.tuan = KlienRelayUji::tcp(port);
    auto siap = p.tuan->salamTuan("KAVR!benang" + std::to_string(nomor));
    EXPECT_TRUE(siap);
    auto kode = siap ? nlohmann::json::parse(*siap).value("kode", "") : "";
    p.penonton = KlienRelayUji::tcp(port);
    EXPECT_TRUE(p.penonton->salamPenonton(kode));
    auto m = p.tuan->baca();
    EXPECT_TRUE(m && m->Jenis == "remote_mulai");
    if (m) p.id = m->ID;
    return p;
  }

  // Waits until no link is left, then returns the memory the relay still counts.
  std::int64_t memoriSetelahSemuaPergi() {
    tungguSampai([&] { return server_->statistik().tautan == 0; }, ms(5000));
    EXPECT_EQ(server_->statistik().tautan, 0);
    return server_->statistik().memori;
  }
};

TEST_F(RelayBenangUji, SesiSerentakTetapBerurutanDanTerpisah) {
  mulai();
  constexpr int kSesi = 6, kBingkai = 150;
  std::vector<Pasangan> semua;
  for (int s = 0; s < kSesi; ++s) semua.push_back(pasangan(s));
  std::vector<std::thread> t;
  std::vector<std::string> galat(kSesi);
  for (int s = 0; s < kSesi; ++s) {
    auto& p = semua[static_cast<std::size_t>(s)];
    // The host streams frames; the viewer acknowledges each, and the host reads the
    // acknowledgements after its last frame.
    t.emplace_back([&p, s] {
      for (int i = 0; i < kBingkai; ++i) {
        if (!p.tuan->kirimBiner("remote_layar", p.id, isiBingkai(s, i))) return;
      }
    });
    t.emplace_back([&p, s, &galat] {
      for (int i = 0; i < kBingkai && galat[static_cast<std::size_t>(s)].empty(); ++i) {
        auto m = p.penonton->baca();
        if (!m || m->Jenis != "remote_layar" || m->ID != p.id ||
            std::vector<std::uint8_t>(m->Bin.begin(), m->Bin.end()) != isiBingkai(s, i)) {
          galat[static_cast<std::size_t>(s)] = "frame " + std::to_string(i) + " wrong or missing";
        }
        Pesan ack;
        ack.Jenis = "remote_ack";
        ack.Teks = std::to_string(i);
        p.penonton->kirim(ack);
      }
    });
  }
  for (auto& x : t) x.join();
  for (int s = 0; s < kSesi; ++s) {
    EXPECT_EQ(galat[static_cast<std::size_t>(s)], "") << "session " << s;
    auto& p = semua[static_cast<std::size_t>(s)];
    for (int i = 0; i < kBingkai; ++i) {
      auto m = p.tuan->baca();
      ASSERT_TRUE(m) << "session " << s << " ack " << i;
      EXPECT_EQ(m->Jenis, "remote_ack");
      EXPECT_EQ(m->ID, p.id);
      ASSERT_EQ(m->Teks, std::to_string(i)) << "session " << s;
    }
  }
  semua.clear();
  EXPECT_EQ(memoriSetelahSemuaPergi(), 0);
}

TEST_F(RelayBenangUji, BanyakPenontonSekaligusKeSatuTuanUtuhDanUrut) {
  // Every viewer's reader queues into the one host link from its own thread; the host's writer
  // alone sends them, joined into few writes.
  mulai();
  constexpr int kPenonton = 6, kBingkai = 300;
  auto tuan = sambung();
  auto siap = tuan->salamTuan("KAVR!satu-tuan");
  ASSERT_TRUE(siap);
  const auto kode = nlohmann::json::parse(*siap).value("kode", "");
  std::vector<std::unique_ptr<KlienRelayUji>> penonton;
  std::map<std::uint64_t, int> dariId;  // session ID -> viewer
  for (int v = 0; v < kPenonton; ++v) {
    penonton.push_back(sambung());
    ASSERT_TRUE(penonton.back()->salamPenonton(kode));
    auto m = tuan->baca();
    ASSERT_TRUE(m && m->Jenis == "remote_mulai");
    dariId[m->ID] = v;
  }
  // Sizes vary so that small and large frames mix in the host's queue.
  auto teks = [](int v, int i) {
    return std::to_string(v) + ":" + std::to_string(i) + ":" +
           std::string(static_cast<std::size_t>((i * 37 + v * 11) % 3000), 'x');
  };
  std::vector<std::thread> t;
  for (int v = 0; v < kPenonton; ++v) {
    t.emplace_back([&, v] {
      for (int i = 0; i < kBingkai; ++i) {
        if (!penonton[static_cast<std::size_t>(v)]->kirim(pesan("remote_input", 0, teks(v, i))))
          return;
      }
    });
  }
  std::vector<int> berikut(kPenonton, 0);
  for (int n = 0; n < kPenonton * kBingkai; ++n) {
    auto m = tuan->baca();
    ASSERT_TRUE(m) << "frame " << n << ": " << m.error().teks;
    ASSERT_EQ(m->Jenis, "remote_input");
    ASSERT_TRUE(dariId.count(m->ID)) << m->ID;
    const int v = dariId[m->ID];
    auto& i = berikut[static_cast<std::size_t>(v)];
    ASSERT_EQ(m->Teks, teks(v, i)) << "viewer " << v;
    ++i;
  }
  for (auto& x : t) x.join();
  penonton.clear();
  tuan.reset();
  EXPECT_EQ(memoriSetelahSemuaPergi(), 0);
}

TEST_F(RelayBenangUji, TuanYangDitahanBangunSaatPenontonLega) {
  // A queue mark of 512 KiB: the host's reader stops again and again while the viewer lags.
  mulai([](PengaturanRelay& a) {
    a.antrian = 1 << 20;
    a.bingkaiTuan = a.bingkaiPenonton = a.json = 128 << 10;
  });
  auto p = pasangan(0);
  constexpr int kBingkai = 400;
  std::thread penulis([&] {
    for (int i = 0; i < kBingkai; ++i) {
      if (!p.tuan->kirimBiner("remote_layar", p.id, isiBingkai(1, i))) return;
    }
  });
  for (int i = 0; i < kBingkai; ++i) {
    // Bursts with pauses, so the queue fills and drains many times.
    if (i % 40 == 0) std::this_thread::sleep_for(ms(30));
    auto m = p.penonton->baca();
    ASSERT_TRUE(m) << "frame " << i << ": " << m.error().teks;
    ASSERT_EQ(std::vector<std::uint8_t>(m->Bin.begin(), m->Bin.end()), isiBingkai(1, i)) << i;
  }
  penulis.join();
  EXPECT_EQ(server_->statistik().tautan, 2);  // nobody was closed as too slow
  p = {};
  EXPECT_EQ(memoriSetelahSemuaPergi(), 0);
}

}  // namespace
}  // namespace kavra

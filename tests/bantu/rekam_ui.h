#pragma once
// A recording window side for tests of the window logic: every call of the UI seam is kept in
// order, and each viewer window's picture is rebuilt from the pixels it was handed, as a view
// would. Safe from any thread.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dasar/jembatan_ui.h"

namespace kavra::uji {

class RekamUI : public JembatanUI {
 public:
  // One viewer window as the view would hold it.
  struct Jendela {
    std::string judul;
    bool terbuka = true;
    InfoLayar info;
    std::vector<InfoLayar> semuaInfo;
    std::vector<PilihanMonitor> monitor;
    std::string kursor;
    int lebar = 0, tinggi = 0;
    std::vector<std::uint8_t> piksel;  // B G R A
    int jumlahBingkai = 0;
    std::size_t bytePiksel = 0;  // pixel bytes handed over in all
  };

  void utamaUbah(const ModelUtama& m) override {
    catat([&] { utama.push_back(m); });
  }
  void utamaDepan(int d) override {
    catat([&] { depan.push_back(d); });
  }
  void salinTeks(const std::string& t) override {
    catat([&] { salin.push_back(t); });
  }
  void layarBuka(int n, const std::string& judul) override {
    catat([&] {
      jendela[n].judul = judul;
      urutan.push_back("buka " + std::to_string(n));
    });
  }
  void layarBingkai(int n, std::shared_ptr<const GambarBaru> g) override {
    catat([&] {
      Jendela& j = jendela[n];
      if (g->penuh || j.lebar != g->lebar || j.tinggi != g->tinggi) {
        j.lebar = g->lebar;
        j.tinggi = g->tinggi;
        j.piksel.assign(std::size_t(g->lebar) * g->tinggi * 4, 0);
      }
      const std::uint8_t* asal = g->piksel.data();
      for (const KotakPiksel& k : g->kotak) {
        for (int y = k.y; y < k.y + k.h; ++y) {
          std::memcpy(j.piksel.data() + (std::size_t(y) * j.lebar + k.x) * 4, asal,
                      std::size_t(k.w) * 4);
          asal += std::size_t(k.w) * 4;
        }
      }
      ++j.jumlahBingkai;
      j.bytePiksel += g->piksel.size();
    });
  }
  void layarInfo(int n, const InfoLayar& info) override {
    catat([&] {
      jendela[n].info = info;
      jendela[n].semuaInfo.push_back(info);
    });
  }
  void layarMonitor(int n, const std::vector<PilihanMonitor>& menu) override {
    catat([&] { jendela[n].monitor = menu; });
  }
  void layarKursor(int n, const std::string& nama) override {
    catat([&] { jendela[n].kursor = nama; });
  }
  void layarTutup(int n) override {
    catat([&] {
      jendela[n].terbuka = false;
      urutan.push_back("tutup " + std::to_string(n));
    });
  }

  // Runs f on the records under the lock.
  template <class F>
  auto baca(F f) {
    std::lock_guard k(mu);
    return f(*this);
  }
  // Waits up to `batas` until f(records) holds under the lock.
  template <class F>
  bool tunggu(F f, std::chrono::milliseconds batas = std::chrono::seconds(20)) {
    std::unique_lock k(mu);
    return cv.wait_for(k, batas, [&] { return f(*this); });
  }

  std::mutex mu;
  std::condition_variable cv;
  std::vector<ModelUtama> utama;
  std::vector<int> depan;
  std::vector<std::string> salin;
  std::vector<std::string> urutan;
  std::map<int, Jendela> jendela;

 private:
  template <class F>
  void catat(F f) {
    {
      std::lock_guard k(mu);
      f();
    }
    cv.notify_all();
  }
};

}  // namespace kavra::uji

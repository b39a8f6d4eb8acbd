#pragma once
// The in-memory platform for tests: displays and pictures the test defines, a log of the
// primitive events posted, a settable pointer and switchable permission answers. Every member
// is safe to call from any task.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform_asli.h"

namespace kavra {

// One entry of the primitive log.
using PrimitifUji = std::variant<MouseAsli, int /* wheel lines */, KunciAsli>;

// A log entry as a short text, for readable comparisons: "tekan kiri 110,60 k2 m20000",
// "seret kanan 5,5", "gerak 1,2", "roda -3", "turun w67 h8 m100000", "naik w17 h55 m0". A mouse
// event shows its mask only when it has one; a key event always shows it.
std::string teksPrimitif(const PrimitifUji& p);

class PlatformUji : public PlatformAsli {
 public:
  PlatformUji();

  // Test controls.
  void aturLayar(std::vector<BatasLayar> layar, int utama);
  // Makes the next starts answer `kode` (0 starts normally).
  void aturHasilMulai(int kode);
  // Paints a whole picture of the running capture's size (B G R A); a picture of another size,
  // or one painted while nothing runs, is dropped. Returns whether it was kept.
  bool lukis(std::span<const std::uint8_t> bgra);
  void aturKursor(double x, double y);
  // The running capture's display changes size: takes of the old size give -1 from now on and
  // pictures are painted in the new one.
  void ubahUkuran(int lebar, int tinggi);
  // The desktop ends the running capture for good, saying `sebab`.
  void akhiriTangkap(std::string sebab);
  // Answers of tanyaDesktop, pesanIzin and papanTersedia.
  void aturTanyaDesktop(bool tanya);
  void aturPesanIzin(std::string pesan);
  void aturPapanTersedia(bool ada);
  void aturIzin(bool layar, bool akses);
  int jumlahMintaIzin() const;
  bool berjalan() const;
  int indeksTangkap() const;  // list index of the display captured last
  // Size of the picture the running (or last) capture expects.
  void ukuranTangkap(int& lebar, int& tinggi) const;
  std::vector<PrimitifUji> catatan() const;
  std::vector<std::string> catatanTeks() const;
  // Waits until the log holds at least `jumlah` entries; false when `batas` passed first.
  bool tungguCatatan(std::size_t jumlah, std::chrono::milliseconds batas) const;
  void kosongkanCatatan();

  // PlatformAsli.
  const TeksPlatform& teks() const override;
  DaftarLayarAsli daftarLayar() override;
  MulaiTangkapAsli tangkapMulai(int indeks) override;
  int tangkapAmbil(std::span<std::uint8_t> tujuan, int lebar, int tinggi) override;
  void tangkapHenti() override;
  bool tangkapUkuran(int& lebar, int& tinggi) override;
  std::optional<std::string> tangkapBerakhir() override;
  bool tanyaDesktop() override;
  void kirimMouse(const MouseAsli& e) override;
  void kirimRoda(int baris) override;
  void kirimKunci(const KunciAsli& e) override;
  void posisiKursor(double& x, double& y) override;
  bool izinLayar() override;
  bool izinAkses() override;
  void mintaIzin() override;
  std::string pesanIzin() override;
  bool papanTersedia() override;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable adaCatatan_;
  std::vector<BatasLayar> layar_;
  int utama_ = 0;
  int hasilMulai_ = 0;
  bool jalan_ = false;
  int indeks_ = -1;
  int lebar_ = 0, tinggi_ = 0;
  std::vector<std::uint8_t> gambar_;
  bool siap_ = false;
  double kursorX_ = 0, kursorY_ = 0;
  bool izinLayar_ = true, izinAkses_ = true;
  int minta_ = 0;
  std::optional<std::string> berakhir_;
  bool tanyaDesktop_ = false;
  std::string pesanIzin_;
  bool papanTersedia_ = true;
  std::vector<PrimitifUji> catatan_;
};

}  // namespace kavra

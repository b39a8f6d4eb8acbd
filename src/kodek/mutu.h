#pragma once
// The five fixed quality levels, the quality option texts with their labels, and the option
// state a screen service keeps.
#include <array>
#include <atomic>
#include <string_view>

namespace kavra {

// One row of the level table: how boxes are encoded and frames paced at this level.
struct TingkatMutu {
  std::string_view nama;     // shown to the viewer
  int skala;                 // JPEG box scale in percent, 100 = full size
  int jpeg;                  // JPEG quality of change frames (1-100)
  int diam;                  // JPEG quality of refinement; above 0 enables coarse marking
  int palet;                 // palette size limit of palette boxes in change frames
  int condong;               // PNG bias in percent against the box's JPEG
  int fps;                   // frame rate while no input is active
  bool abu;                  // grey mode: classify and encode by luma only
  int tunda;                 // refinement delay in milliseconds
  bool chromaPenuh = false;  // JPEG with full-resolution chroma (4:4:4) instead of 4:2:0
};

inline constexpr std::array<TingkatMutu, 5> tingkatMutu{{
    {"Tajam", 100, 65, 90, 256, 300, 30, false, 350},
    {"Normal", 100, 45, 80, 256, 150, 30, false, 350},
    {"Hemat", 75, 35, 70, 64, 80, 15, false, 700},
    {"Lambat", 50, 30, 60, 16, 35, 10, false, 1500},
    {"Sangat hemat", 50, 25, 50, 8, 25, 8, true, 2000},
}};

inline constexpr int kJumlahTingkat = static_cast<int>(tingkatMutu.size());

// The level row for an index; an index outside the table gives level 1.
const TingkatMutu& barisMutu(int indeks);

// Level `t` as the refinement that ends a still period uses it: photo boxes at full size with
// full chroma and JPEG quality `mutu`.
TingkatMutu tingkatAkhir(const TingkatMutu& t, int mutu);

// Option text and the label the viewer shows for it.
struct NamaOpsi {
  std::string_view opsi;
  std::string_view label;
};

inline constexpr std::array<NamaOpsi, 6> namaOpsi{{
    {"otomatis", "Otomatis"},
    {"tetap:0", "Tajam"},
    {"tetap:1", "Normal"},
    {"tetap:2", "Hemat"},
    {"tetap:3", "Lambat"},
    {"tetap:4", "Sangat hemat"},
}};

// Label of an option text; empty when the text is not one of the six options.
std::string_view labelOpsi(std::string_view opsi);

// Quality option state of one screen service. Every value is replaced atomically: the service's
// reader task may parse an option while its loop reads the state, without a lock.
class OpsiMutu {
 public:
  // Parses an option text ("otomatis", "tetap:N", anything else) and requests a full frame.
  void baca(std::string_view teks);

  bool otomatis() const { return otomatis_.load(std::memory_order_acquire); }
  int tingkatTetap() const { return tetap_.load(std::memory_order_acquire); }
  // Reads and clears the full-frame request.
  bool ambilMintaPenuh() { return penuh_.exchange(false, std::memory_order_acq_rel); }
  bool mintaPenuh() const { return penuh_.load(std::memory_order_acquire); }
  // The level in force: the regulator's level in automatic mode, else the fixed level.
  int tingkatBerlaku(int tingkatPengatur) const {
    return otomatis() ? tingkatPengatur : tingkatTetap();
  }

 private:
  std::atomic<bool> otomatis_{true};
  std::atomic<int> tetap_{1};
  std::atomic<bool> penuh_{false};
};

}  // namespace kavra

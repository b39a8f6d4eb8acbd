#pragma once
// The viewer's canvas: a copy of the host's picture that frame messages are painted onto. The
// message-loop task calls gambar; any other task may read the picture fields under `mu`.
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "dasar/atom.h"
#include "dasar/galat.h"
#include "kodek/citra.h"
#include "kodek/palet_ringkas.h"
#include "kodek/petak.h"
#include "kodek/urai_jpeg.h"
#include "kodek/urai_png.h"

namespace kavra {

class Kanvas {
 public:
  // Guards lebar, tinggi, piksel and dapat. Never held across a callback.
  std::mutex mu;
  int lebar = 0;  // 0 before the first frame
  int tinggi = 0;
  // B G R A, rows top to bottom, row length lebar × 4; zero-filled when (re)allocated.
  std::vector<std::uint8_t> piksel;
  bool dapat = false;  // set by the first frame message with a valid header
  // Frame messages applied without error; read without `mu`.
  AngkaAtom nomor;
  // Called with the new size, without `mu` held, whenever a frame changes the canvas size.
  std::function<void(int lebar, int tinggi)> ukuranLyr = [](int, int) {};

  // Applies one frame message: resizes the canvas when the picture size changed, then paints
  // every box in order, taking `mu` per box. Errors: "pendek", "ukuran %dx%d",
  // "kotak terpotong", "isi terpotong", a copy box that reads or writes outside the canvas
  // ("salin di luar kanvas", "salin: isi %d byte") and a compact box that does not inflate
  // ("palet ringkas rusak"); boxes painted before an error stay and `nomor` only advances on
  // success. JPEG and PNG payloads that do not decode are skipped. One task at a time.
  Hasil<void> gambar(std::span<const std::uint8_t> pesan);

  // Starts the compact boxes' stream afresh: call when the extensions are agreed (again), before
  // the first frame that may use them. Same task as gambar.
  void mulaiRingkas() { ringkas_.mulaiUlang(); }
  // The compact stream failed and stays unusable until mulaiRingkas.
  bool ringkasRusak() const { return ringkas_.rusak(); }

  // Fills the part of the rectangle inside the canvas with one colour (alpha 255). Takes `mu`.
  void isiWarna(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);

  // Paints an image into the rectangle, one to one when its size matches and stretched by
  // nearest neighbour otherwise, clipped to the canvas. Takes `mu`.
  void tempel(const Citra& citra, int x, int y, int w, int h);

  // What was painted since the last call: `penuh` when the whole canvas counts as new (first
  // picture, new size, or so many rectangles that one is cheaper), else the painted
  // rectangles (inside the canvas; they may overlap). Clears the record. Call with `mu` held.
  struct Ubahan {
    bool penuh = false;
    std::vector<Kotak> kotak;
  };
  Ubahan ambilUbahan();

 private:
  // Notes a painted rectangle (inside the canvas); `mu` held.
  void catatUbahan(const Kotak& k);
  void ubahUkuran(int w, int h);
  std::uint32_t* awalBaris(int x, int y);  // canvas pixel (x, y), which must lie inside
  Hasil<void> terapkan(int x, int y, int w, int h, std::uint8_t kode,
                       std::span<const std::uint8_t> isi);
  Hasil<void> salin(int x, int y, int w, int h, std::span<const std::uint8_t> isi);

  // Decoder state, used only by the task running gambar.
  UraiJpeg jpeg_;
  UraiPng png_;
  PenguraiRingkas ringkas_;
  // Column map of a stretched paint, used under `mu`.
  std::vector<std::uint32_t> kolom_;
  // Painted since the last ambilUbahan; under `mu`.
  bool ubahPenuh_ = false;
  std::vector<Kotak> ubahan_;
  long long luasUbahan_ = 0;
};

}  // namespace kavra

#pragma once
// The viewer's canvas: a copy of the host's picture that frame messages are painted onto. The
// message-loop task calls gambar; any other task may read the picture fields under `mu`.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dasar/atom.h"
#include "dasar/galat.h"
#include "kodek/citra.h"
#include "kodek/palet_ringkas.h"
#include "kodek/petak.h"
#include "kodek/urai_jpeg.h"
#include "kodek/urai_png.h"
#include "kodek/video_vp8.h"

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
  // success. JPEG, PNG and video payloads that do not decode are skipped; a video box that does
  // not decode also asks for a keyframe (ambilMintaKunci). One task at a time.
  Hasil<void> gambar(std::span<const std::uint8_t> pesan);

  // Starts the compact boxes' stream afresh: call when the extensions are agreed (again), before
  // the first frame that may use them. Same task as gambar.
  void mulaiRingkas() { ringkas_.mulaiUlang(); }
  // The compact stream failed and stays unusable until mulaiRingkas.
  bool ringkasRusak() const { return ringkas_.rusak(); }
  // Why a video stream needs a keyframe, once per loss: the caller asks the host for one. Empty
  // when none is needed. Same task as gambar.
  std::optional<std::string> ambilMintaKunci();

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
  void video(int x, int y, int w, int h, std::span<const std::uint8_t> isi);

  // Decoder state, used only by the task running gambar.
  UraiJpeg jpeg_;
  UraiPng png_;
  PenguraiRingkas ringkas_;
  // One decoder per video stream, the most recently used last.
  struct AliranVideo {
    std::uint32_t arus = 0;
    std::unique_ptr<PenguraiVp8> urai;
    bool diminta = false;  // a keyframe was asked for and has not decoded yet
  };
  std::vector<AliranVideo> video_;
  std::optional<std::string> mintaKunci_;
  // Column map of a stretched paint, used under `mu`.
  std::vector<std::uint32_t> kolom_;
  // Painted since the last ambilUbahan; under `mu`.
  bool ubahPenuh_ = false;
  std::vector<Kotak> ubahan_;
  long long luasUbahan_ = 0;
};

}  // namespace kavra

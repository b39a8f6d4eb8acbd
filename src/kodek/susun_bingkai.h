#pragma once
// The frame composer: plans the changed tiles of a picture, encodes the boxes in parallel on the
// codec's worker pool, records the tiles sent coarse, and writes one or two frame messages.
#include <cstdint>
#include <span>
#include <vector>

#include "kodek/bagi_pesan.h"
#include "kodek/bingkai.h"
#include "kodek/kode_palet.h"
#include "kodek/kodekan.h"
#include "kodek/kotak_salin.h"
#include "kodek/mutu.h"
#include "kodek/petak.h"
#include "kodek/rencana.h"

namespace kavra {

struct HasilSusun {
  // One or two frame messages, to be sent and applied in this order. Empty only when the
  // picture is smaller than lebar x tinggi.
  std::vector<std::vector<std::uint8_t>> pesan;
  // One flag per tile (the change map's length): tiles sent at reduced fidelity, or whose box
  // could not be encoded, to be sent again by refinement.
  PetaUbah kasar;
  // One flag per tile: wholly inside one written box (the viewer's copy is now this frame's).
  PetaUbah penuh;
  // One flag per tile: touched by a written JPEG box (the viewer's copy is lossy there).
  PetaUbah jpeg;
  // Boxes written, by frame box code (0 JPEG, 1 solid, 2 PNG, 3 copy, 4 compact palette,
  // 5 video).
  int jumlahKode[kJumlahKode] = {};
  // The compact stream failed and was restarted: send no more compact boxes until the viewer
  // restarts its stream too.
  bool ringkasGagal = false;
};

class PemampatRingkas;
class VideoTuan;

// What a viewer that agreed to the extensions may also receive.
struct TambahanSusun {
  // Copies to apply before anything else; `sebelum` must already hold their result.
  std::span<const Salinan> salin;
  // When set, small palette boxes go out as compact boxes in this stream.
  PemampatRingkas* ringkas = nullptr;
  // When set, change frames send the regions it finds as video boxes; never in refinement.
  VideoTuan* video = nullptr;
};

// Composes frames for one screen service. It keeps its scratch from call to call, so steady
// composing allocates only the encoded payloads and the messages. One task at a time.
class PenyusunBingkai {
 public:
  // Composes the frame of the tiles flagged in `peta` of a lebar x tinggi picture (B G R A).
  // `halus` is the refinement flag; (kursorX, kursorY) the pointer relative to the picture.
  // With `sebelum` (the picture the viewer was sent, same size) palette boxes are cropped to
  // the pixels that differ from it (pangkasKotak); never in refinement.
  HasilSusun susun(std::span<const std::uint8_t> gambar, int lebar, int tinggi,
                   const PetaUbah& peta, bool halus, const TingkatMutu& tingkat, int kursorX,
                   int kursorY, std::span<const std::uint8_t> sebelum = {},
                   const TambahanSusun& tambahan = {});

 private:
  // Picks the palette boxes that go out compact, before anything is encoded: they get only
  // their palette and indices, never a PNG.
  void pilihRingkas();
  // Encodes box i (a job of the worker pool).
  void kodekanKotak(std::span<const std::uint8_t> gambar, int lebar, bool halus,
                    const TingkatMutu& tingkat, std::size_t i);
  // Deflates the compact boxes of the ordered messages into the stream, in send order. Without
  // a stream, or after it failed, they are written as PNG from the same palette. False when the
  // stream failed (it was restarted). A box no PNG could be made of is flagged in `kasar`.
  bool tulisRingkas(PemampatRingkas* ringkas, int lebar, PetaUbah& kasar);

  std::vector<RencanaKotak> rencana_;
  std::vector<KotakJadi> jadi_;
  std::vector<std::uint8_t> gagal_;  // per box: encoding failed
  std::vector<std::uint8_t> calon_;  // per planned box: to go out compact
  std::vector<PaletMentah> mentah_;  // per planned box: the palette of a compact box
  std::vector<std::uint32_t> asal_;  // per written box: its planned index
  UrutanPesan urutan_;
  std::vector<const KotakJadi*> daftar_;
  PetaUbah petaSisa_;             // the change map less what video boxes sent
  PetaUbah petaBaru_;             // the changed tiles of natural content
  GolonganPeta golongan_;         // the changed tiles' classes, when video is on
  std::vector<KotakJadi> video_;  // this frame's video boxes
};

// One-off composing with a fresh composer; see PenyusunBingkai::susun.
HasilSusun susunBingkai(std::span<const std::uint8_t> gambar, int lebar, int tinggi,
                        const PetaUbah& peta, bool halus, const TingkatMutu& tingkat, int kursorX,
                        int kursorY, std::span<const std::uint8_t> sebelum = {},
                        const TambahanSusun& tambahan = {});

}  // namespace kavra

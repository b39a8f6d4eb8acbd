#include "kodek/kanvas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "kodek/bingkai.h"
#include "kodek/kotak_salin.h"

namespace kavra {
namespace {

static_assert(std::endian::native == std::endian::little, "canvas pixels are written as words");

constexpr std::uint32_t kAlpha = 0xFF000000u;

std::uint32_t bgra(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return kAlpha | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

std::uint32_t muat32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The visible part of a rectangle on a canvas, in box coordinates: columns [j0, j1), rows
// [i0, i1). Empty when j0 >= j1 or i0 >= i1.
struct Potongan {
  int j0, j1, i0, i1;
};

Potongan potong(int x, int y, int w, int h, int lebar, int tinggi) {
  const auto batas = [](int awal, int panjang, int ujung, int& a, int& b) {
    a = std::max(0, -awal);
    b = static_cast<int>(std::clamp<long long>(static_cast<long long>(ujung) - awal, 0, panjang));
  };
  Potongan p{};
  batas(x, w, lebar, p.j0, p.j1);
  batas(y, h, tinggi, p.i0, p.i1);
  return p;
}

// Paints n pixels of one canvas row (tujuan[k] is box column j0 + k) from image row `sumber`:
// one to one, or through `kolom` (the image column of each k) when stretched.
void lukisBaris(std::uint32_t* tujuan, const std::uint8_t* sumber, int j0, int n, bool indeks,
                bool satuSatu, const std::array<std::uint32_t, 256>& palet,
                const std::uint32_t* kolom) {
  if (indeks) {
    if (satuSatu) {
      for (int k = 0; k < n; ++k) tujuan[k] = palet[sumber[j0 + k]];
    } else {
      for (int k = 0; k < n; ++k) tujuan[k] = palet[sumber[kolom[k]]];
    }
  } else if (satuSatu) {
    const std::uint8_t* s4 = sumber + 4 * static_cast<std::size_t>(j0);
    for (int k = 0; k < n; ++k) tujuan[k] = muat32(s4 + 4 * k) | kAlpha;
  } else {
    for (int k = 0; k < n; ++k) tujuan[k] = muat32(sumber + 4 * std::size_t{kolom[k]}) | kAlpha;
  }
}

}  // namespace

std::uint32_t* Kanvas::awalBaris(int x, int y) {
  return reinterpret_cast<std::uint32_t*>(piksel.data()) +
         static_cast<std::size_t>(y) * static_cast<std::size_t>(lebar) + x;
}

void Kanvas::ubahUkuran(int w, int h) {
  lebar = w;
  tinggi = h;
  piksel.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  ubahPenuh_ = true;
  ubahan_.clear();
  luasUbahan_ = 0;
}

void Kanvas::catatUbahan(const Kotak& k) {
  if (ubahPenuh_ || k.kosong()) return;
  // A rectangle inside one of the last few noted (a box painted twice) adds nothing.
  const std::size_t dari = ubahan_.size() > 32 ? ubahan_.size() - 32 : 0;
  for (std::size_t i = dari; i < ubahan_.size(); ++i) {
    const Kotak& t = ubahan_[i];
    if (k.kiri >= t.kiri && k.atas >= t.atas && k.kanan <= t.kanan && k.bawah <= t.bawah) return;
  }
  luasUbahan_ += static_cast<long long>(k.lebar()) * k.tinggi();
  // Past half the canvas, or past a few hundred pieces, the whole picture is the cheaper copy.
  if (ubahan_.size() >= 512 || 2 * luasUbahan_ >= static_cast<long long>(lebar) * tinggi) {
    ubahPenuh_ = true;
    ubahan_.clear();
    return;
  }
  ubahan_.push_back(k);
}

Kanvas::Ubahan Kanvas::ambilUbahan() {
  Ubahan u;
  u.penuh = ubahPenuh_;
  u.kotak.swap(ubahan_);
  ubahan_.clear();
  ubahPenuh_ = false;
  luasUbahan_ = 0;
  return u;
}

Hasil<void> Kanvas::gambar(std::span<const std::uint8_t> pesan) {
  auto pembaca = PembacaBingkai::buka(pesan);
  if (!pembaca) return gagal(pembaca.error());
  const KepalaBingkai k = pembaca->kepala();
  bool berubah = false;
  {
    std::lock_guard<std::mutex> kunci(mu);
    if (k.lebar != lebar || k.tinggi != tinggi) {
      ubahUkuran(k.lebar, k.tinggi);
      berubah = true;
    }
    dapat = true;
  }
  if (berubah) ukuranLyr(k.lebar, k.tinggi);
  RekamanKotak r;
  for (;;) {
    auto ada = pembaca->berikut(r);
    if (!ada) return gagal(ada.error());
    if (!*ada) break;
    if (auto t = terapkan(r.x, r.y, r.w, r.h, r.kode, r.isi); !t) return gagal(t.error());
  }
  nomor.tambah(1);
  return {};
}

// Copies a rectangle of the canvas; refused whole when either side leaves the canvas.
Hasil<void> Kanvas::salin(int x, int y, int w, int h, std::span<const std::uint8_t> isi) {
  auto s = bacaSalin(x, y, w, h, isi);
  if (!s) return gagal(s.error());
  std::lock_guard<std::mutex> kunci(mu);
  auto t = terapkanSalin(piksel, lebar, tinggi, *s);
  if (!t) return t;
  catatUbahan(s->tujuan);
  return {};
}

std::optional<std::string> Kanvas::ambilMintaKunci() { return std::exchange(mintaKunci_, {}); }

// Paints one video frame; a frame that does not decode is skipped and, once per loss of its
// stream, asks for a keyframe.
void Kanvas::video(int x, int y, int w, int h, std::span<const std::uint8_t> isi) {
  constexpr std::size_t kAliranMaks = 4;
  auto v = bacaIsiVideo(isi);
  if (!v) {
    if (!mintaKunci_) mintaKunci_ = v.error().teks;
    return;
  }
  auto it = std::find_if(video_.begin(), video_.end(),
                         [&](const AliranVideo& a) { return a.arus == v->arus; });
  if (it == video_.end()) {
    if (video_.size() >= kAliranMaks) video_.erase(video_.begin());
    video_.push_back(AliranVideo{v->arus, std::make_unique<PenguraiVp8>(), false});
  } else {
    std::rotate(it, it + 1, video_.end());
  }
  AliranVideo& a = video_.back();
  const auto citra = a.urai->urai(v->vp8, std::min(w, lebar), std::min(h, tinggi));
  if (!citra) {
    if (!a.diminta && !mintaKunci_) mintaKunci_ = citra.error().teks;
    a.diminta = true;
    return;
  }
  if (v->kunci) a.diminta = false;
  tempel(*citra, x, y, w, h);
}

// Decodes and paints one box; undecodable JPEG and PNG payloads and unknown codes are skipped.
// Images larger than the box, or than the canvas, are refused before they are decoded.
Hasil<void> Kanvas::terapkan(int x, int y, int w, int h, std::uint8_t kode,
                             std::span<const std::uint8_t> isi) {
  if (kode == kKodeWarna) {
    if (isi.size() >= 3) isiWarna(x, y, w, h, isi[0], isi[1], isi[2]);
    return {};
  }
  if (kode == kKodeSalin) return salin(x, y, w, h, isi);
  if (kode == kKodeVideo) {
    if (w >= 1 && h >= 1) video(x, y, w, h, isi);
    return {};
  }
  if (kode == kKodeRingkas) {
    // The stream moves on with every box, so a box outside the canvas is still inflated.
    auto citra = ringkas_.urai(isi, w, h, static_cast<long long>(lebar) * tinggi);
    if (!citra) return gagal(citra.error());
    tempel(*citra, x, y, w, h);
    return {};
  }
  if (kode != kKodeJpeg && kode != kKodePng) return {};
  if (w < 1 || h < 1) return {};
  // A box of an honest frame lies inside the picture, so its image is never larger than the
  // canvas either. Only this task writes the size, so it may read it without `mu`.
  const int maksW = std::min(w, lebar), maksH = std::min(h, tinggi);
  const auto citra =
      kode == kKodeJpeg ? jpeg_.urai(isi, maksW, maksH) : png_.urai(isi, maksW, maksH);
  if (citra) tempel(*citra, x, y, w, h);
  return {};
}

void Kanvas::isiWarna(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint32_t warna = bgra(r, g, b);
  std::lock_guard<std::mutex> kunci(mu);
  const Potongan p = potong(x, y, w, h, lebar, tinggi);
  if (p.j0 >= p.j1 || p.i0 >= p.i1) return;
  for (int i = p.i0; i < p.i1; ++i) {
    std::uint32_t* baris = awalBaris(x + p.j0, y + i);
    std::fill(baris, baris + (p.j1 - p.j0), warna);
  }
  catatUbahan({x + p.j0, y + p.i0, x + p.j1, y + p.i1});
}

void Kanvas::tempel(const Citra& c, int x, int y, int w, int h) {
  if (c.lebar < 1 || c.tinggi < 1 || c.data == nullptr || w < 1 || h < 1) return;
  std::lock_guard<std::mutex> kunci(mu);
  const Potongan p = potong(x, y, w, h, lebar, tinggi);
  if (p.j0 >= p.j1 || p.i0 >= p.i1) return;
  const bool indeks = c.jenis == Citra::Jenis::Indeks;
  std::array<std::uint32_t, 256> palet;
  if (indeks) {
    palet.fill(kAlpha);
    const std::size_t n = std::min<std::size_t>(c.palet.size(), 256);
    for (std::size_t i = 0; i < n; ++i) palet[i] = bgra(c.palet[i].r, c.palet[i].g, c.palet[i].b);
  }
  const bool satuSatu = c.lebar == w && c.tinggi == h;
  if (!satuSatu) {
    // Box column j reads image column lebar·j / w; kolom_[k] holds it for j = j0 + k.
    const auto n = static_cast<std::size_t>(p.j1 - p.j0);
    if (kolom_.size() < n) kolom_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      kolom_[k] = static_cast<std::uint32_t>(static_cast<long long>(c.lebar) * (p.j0 + k) / w);
    }
  }
  for (int i = p.i0; i < p.i1; ++i) {
    const long long iy = satuSatu ? i : static_cast<long long>(i) * c.tinggi / h;
    const std::uint8_t* sumber = c.data + static_cast<std::size_t>(iy) * c.jarak;
    lukisBaris(awalBaris(x + p.j0, y + i), sumber, p.j0, p.j1 - p.j0, indeks, satuSatu, palet,
               kolom_.data());
  }
  catatUbahan({x + p.j0, y + p.i0, x + p.j1, y + p.i1});
}

}  // namespace kavra

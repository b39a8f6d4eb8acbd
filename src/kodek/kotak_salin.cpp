#include "kodek/kotak_salin.h"

#include <algorithm>
#include <cstring>

#include "dasar/format.h"
#include "kodek/pangkas.h"

namespace kavra {
namespace {

constexpr int kPanjangJangkar = 32;  // pixels of one anchor row segment
constexpr int kJumlahJangkar = 8;    // anchors tried per area
constexpr int kJangkarDuaArah = 3;   // of which searched in both directions
constexpr int kCalonMaks = 8;        // matching positions verified per anchor

// The two pictures and their size; rows are lebar × 4 bytes.
struct Dua {
  const std::uint8_t* lama;
  const std::uint8_t* baru;
  int lebar, tinggi;
  std::size_t baris() const { return static_cast<std::size_t>(lebar) * 4; }
  const std::uint8_t* l(int x, int y) const { return lama + y * baris() + std::size_t(x) * 4; }
  const std::uint8_t* b(int x, int y) const { return baru + y * baris() + std::size_t(x) * 4; }
};

struct Titik {
  int x, y;
};

Kotak geser(const Kotak& k, int dx, int dy) {
  return {k.kiri + dx, k.atas + dy, k.kanan + dx, k.bawah + dy};
}

bool diDalam(const Kotak& k, int lebar, int tinggi) {
  return !k.kosong() && k.kiri >= 0 && k.atas >= 0 && k.kanan <= lebar && k.bawah <= tinggi;
}

// Row y of `baru` from x0 to x1 equals row y + dy of `lama` shifted by dx (source inside).
bool barisCocok(const Dua& d, int y, int x0, int x1, int dx, int dy) {
  const int sy = y + dy;
  if (sy < 0 || sy >= d.tinggi || x0 + dx < 0 || x1 + dx > d.lebar) return false;
  return std::memcmp(d.b(x0, y), d.l(x0 + dx, sy), std::size_t(x1 - x0) * 4) == 0;
}

bool kolomCocok(const Dua& d, int x, int y0, int y1, int dx, int dy) {
  const int sx = x + dx;
  if (sx < 0 || sx >= d.lebar || y0 + dy < 0 || y1 + dy > d.tinggi) return false;
  for (int y = y0; y < y1; ++y) {
    if (std::memcmp(d.b(x, y), d.l(sx, y + dy), 4) != 0) return false;
  }
  return true;
}

// The largest rectangle inside `batas` around the anchor segment that matches under (dx, dy),
// grown rows first, then columns, then rows again.
Kotak luaskan(const Dua& d, Titik j, int dx, int dy, const Kotak& batas) {
  Kotak m{j.x, j.y, j.x + kPanjangJangkar, j.y + 1};
  const auto barisan = [&] {
    while (m.atas > batas.atas && barisCocok(d, m.atas - 1, m.kiri, m.kanan, dx, dy)) --m.atas;
    while (m.bawah < batas.bawah && barisCocok(d, m.bawah, m.kiri, m.kanan, dx, dy)) ++m.bawah;
  };
  barisan();
  while (m.kiri > batas.kiri && kolomCocok(d, m.kiri - 1, m.atas, m.bawah, dx, dy)) --m.kiri;
  while (m.kanan < batas.kanan && kolomCocok(d, m.kanan, m.atas, m.bawah, dx, dy)) ++m.kanan;
  barisan();
  return m;
}

// Anchors: segments of `baru` inside `a` with at least two colours that differ from `lama` at
// the same place, taken from rows spread over the area, one found from the left edge and one from
// the middle (a segment at a moved window's edge also holds what was beside it).
std::vector<Titik> pilihJangkar(const Dua& d, const Kotak& a) {
  std::vector<Titik> hasil;
  if (a.lebar() < kPanjangJangkar) return hasil;
  const std::size_t n = kPanjangJangkar * 4;
  for (int i = 0; i < kJumlahJangkar; ++i) {
    const int y = a.atas + static_cast<int>((2LL * i + 1) * a.tinggi() / (2 * kJumlahJangkar));
    for (int mulai : {a.kiri, a.kiri + a.lebar() / 2}) {
      for (int x = mulai; x + kPanjangJangkar <= a.kanan; x += kPanjangJangkar / 2) {
        const std::uint8_t* p = d.b(x, y);
        if (std::memcmp(p, d.l(x, y), n) == 0) continue;
        if (std::memcmp(p, p + 4, n - 4) == 0) continue;  // one colour throughout
        if (hasil.empty() || hasil.back().x != x || hasil.back().y != y) hasil.push_back({x, y});
        break;
      }
    }
  }
  return hasil;
}

// Positions (dx, dy) where the anchor's segment appears in `lama`: the whole column of the
// anchor when `tegak`, else a square of ±kGeserMaks around it.
std::vector<Titik> cariCalon(const Dua& d, Titik j, bool tegak) {
  std::vector<Titik> calon;
  const int x0 = tegak ? j.x : std::max(0, j.x - kGeserMaks);
  const int x1 = tegak ? j.x : std::min(d.lebar - kPanjangJangkar, j.x + kGeserMaks);
  const int y0 = tegak ? 0 : std::max(0, j.y - kGeserMaks);
  const int y1 = tegak ? d.tinggi - 1 : std::min(d.tinggi - 1, j.y + kGeserMaks);
  const std::uint8_t* cari = d.b(j.x, j.y);
  const auto piksel = [](const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  // Most positions of a text field share the segment's first colour (the background), so the
  // first pixel of another colour is checked before it: few positions reach the full compare.
  const std::uint32_t awal = piksel(cari);
  int beda = 1;
  while (beda < kPanjangJangkar - 1 && piksel(cari + beda * 4) == awal) ++beda;
  const std::uint32_t lain = piksel(cari + beda * 4);
  for (int sy = y0; sy <= y1; ++sy) {
    const std::uint8_t* barisLama = d.l(0, sy);
    for (int sx = x0; sx <= x1; ++sx) {
      if ((sx == j.x && sy == j.y) || (!tegak && sx == j.x)) continue;
      const std::uint8_t* p = barisLama + std::size_t(sx) * 4;
      if (piksel(p + beda * 4) != lain || piksel(p) != awal) continue;
      if (std::memcmp(p, cari, kPanjangJangkar * 4) != 0) continue;
      calon.push_back({sx - j.x, sy - j.y});
      if (calon.size() >= kCalonMaks) return calon;
    }
  }
  return calon;
}

bool bacaTakPasti(const Kotak& k, int lebar, int tinggi, const PetaUbah& takPasti) {
  const GridPetak g = gridPetak(lebar, tinggi);
  if (takPasti.size() != static_cast<std::size_t>(g.jumlah())) return false;
  for (int r = k.atas / kTinggiPetak; r * kTinggiPetak < k.bawah; ++r) {
    for (int c = k.kiri / kLebarPetak; c * kLebarPetak < k.kanan; ++c) {
      if (takPasti[static_cast<std::size_t>(r * g.kolom + c)]) return true;
    }
  }
  return false;
}

// The target holds something else now: the copy changes the viewer's canvas.
bool berguna(const Dua& d, const Kotak& m) {
  for (int y = m.atas; y < m.bawah; ++y) {
    if (std::memcmp(d.b(m.kiri, y), d.l(m.kiri, y), std::size_t(m.lebar()) * 4) != 0) return true;
  }
  return false;
}

// The best copy for one changed area; tujuan empty when none pays.
Salinan salinTerbaik(const Dua& d, const Kotak& a, const PetaUbah& takPasti) {
  Salinan terbaik;
  const std::vector<Titik> jangkar = pilihJangkar(d, a);
  for (bool tegak : {true, false}) {
    int dicoba = 0;
    for (const Titik& j : jangkar) {
      if (!tegak && ++dicoba > kJangkarDuaArah) break;
      for (const Titik& c : cariCalon(d, j, tegak)) {
        const Kotak m = luaskan(d, j, c.x, c.y, a);
        if (luas(m) <= luas(terbaik.tujuan) || luas(m) < kLebarPetak * kTinggiPetak) continue;
        if (bacaTakPasti(geser(m, c.x, c.y), d.lebar, d.tinggi, takPasti)) continue;
        if (!berguna(d, m)) continue;
        terbaik = Salinan{m, m.kiri + c.x, m.atas + c.y};
      }
    }
    if (!terbaik.tujuan.kosong()) break;  // a vertical shift found: no wider search
  }
  return terbaik;
}

}  // namespace

std::array<std::uint8_t, kPanjangIsiSalin> isiSalin(const Salinan& s) {
  const auto x = static_cast<std::uint16_t>(s.sumberX), y = static_cast<std::uint16_t>(s.sumberY);
  return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
          static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8)};
}

Hasil<Salinan> bacaSalin(int x, int y, int w, int h, std::span<const std::uint8_t> isi) {
  if (isi.size() != kPanjangIsiSalin) return gagal(susunTeks("salin: isi %d byte", isi.size()));
  return Salinan{{x, y, x + w, y + h}, isi[0] | (isi[1] << 8), isi[2] | (isi[3] << 8)};
}

Hasil<void> terapkanSalin(std::span<std::uint8_t> piksel, int lebar, int tinggi, const Salinan& s) {
  const Kotak sumber{s.sumberX, s.sumberY, s.sumberX + s.tujuan.lebar(),
                     s.sumberY + s.tujuan.tinggi()};
  if (!diDalam(s.tujuan, lebar, tinggi) || !diDalam(sumber, lebar, tinggi) ||
      piksel.size() < static_cast<std::size_t>(lebar) * static_cast<std::size_t>(tinggi) * 4) {
    return gagal("salin di luar kanvas");
  }
  const std::size_t baris = static_cast<std::size_t>(lebar) * 4;
  const std::size_t n = static_cast<std::size_t>(s.tujuan.lebar()) * 4;
  // Rows moving down are copied bottom first, so no source row is overwritten before it is read.
  const bool turun = s.tujuan.atas > sumber.atas;
  for (int i = 0; i < s.tujuan.tinggi(); ++i) {
    const int k = turun ? s.tujuan.tinggi() - 1 - i : i;
    std::memmove(piksel.data() + (s.tujuan.atas + k) * baris + std::size_t(s.tujuan.kiri) * 4,
                 piksel.data() + (sumber.atas + k) * baris + std::size_t(sumber.kiri) * 4, n);
  }
  return {};
}

std::vector<Salinan> cariSalin(std::span<const std::uint8_t> lama,
                               std::span<const std::uint8_t> baru, int lebar, int tinggi,
                               std::span<const Kotak> daerah, const PetaUbah& takPasti) {
  std::vector<Salinan> hasil;
  if (!ukuranCocok(lama, lebar, tinggi) || !ukuranCocok(baru, lebar, tinggi) ||
      lebar < kPanjangJangkar) {
    return hasil;
  }
  const Dua d{lama.data(), baru.data(), lebar, tinggi};
  for (const Kotak& mentah : daerah) {
    const Kotak a{std::max(0, mentah.kiri), std::max(0, mentah.atas), std::min(lebar, mentah.kanan),
                  std::min(tinggi, mentah.bawah)};
    if (luas(a) < kLebarPetak * kTinggiPetak) continue;
    // A change whose differing pixels lie in less than a tile (a typed character) is cheaper
    // sent as it is than searched for: no copy can bring more than those pixels.
    if (luas(kotakBeda(lama, baru, lebar, a)) < kLebarPetak * kTinggiPetak) continue;
    const Salinan s = salinTerbaik(d, a, takPasti);
    if (s.tujuan.kosong()) continue;
    // Applied in list order against the canvas: never read what an earlier copy wrote.
    const Kotak sumber = geser(s.tujuan, s.sumberX - s.tujuan.kiri, s.sumberY - s.tujuan.atas);
    if (std::any_of(hasil.begin(), hasil.end(),
                    [&](const Salinan& t) { return tumpang(t.tujuan, sumber); })) {
      continue;
    }
    hasil.push_back(s);
  }
  return hasil;
}

std::vector<Salinan> siapkanSalin(std::span<std::uint8_t> ref, std::span<const std::uint8_t> baru,
                                  int lebar, int tinggi, PetaUbah& peta, const PetaUbah& takPasti) {
  const GridPetak g = gridPetak(lebar, tinggi);
  if (peta.size() != static_cast<std::size_t>(g.jumlah())) return {};
  Kotak daerah{lebar, tinggi, 0, 0};
  for (int n = 0; n < g.jumlah(); ++n) {
    if (!peta[static_cast<std::size_t>(n)]) continue;
    const Kotak k = kotakKe(n, g.kolom, lebar, tinggi);
    daerah = {std::min(daerah.kiri, k.kiri), std::min(daerah.atas, k.atas),
              std::max(daerah.kanan, k.kanan), std::max(daerah.bawah, k.bawah)};
  }
  if (daerah.kosong()) return {};
  auto salin = cariSalin(ref, baru, lebar, tinggi, std::span<const Kotak>(&daerah, 1), takPasti);
  for (const Salinan& c : salin)
    abaikan(terapkanSalin(ref, lebar, tinggi, c));  // found inside the picture, so always fits
  if (salin.empty()) return salin;
  // The copies are verified, so they only complete tiles: compare the changed ones again.
  const Dua d{ref.data(), baru.data(), lebar, tinggi};
  for (int n = 0; n < g.jumlah(); ++n) {
    auto& f = peta[static_cast<std::size_t>(n)];
    if (!f) continue;
    const Kotak k = kotakKe(n, g.kolom, lebar, tinggi);
    bool sama = true;
    for (int y = k.atas; y < k.bawah && sama; ++y) sama = barisCocok(d, y, k.kiri, k.kanan, 0, 0);
    if (sama) f = 0;
  }
  return salin;
}

}  // namespace kavra

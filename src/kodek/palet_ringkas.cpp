/*
 * Packs a palette box into the header's byte layout and deflates it on a zlib stream kept across
 * boxes. Each box ends with a sync flush whose fixed tail is cut off. The reader puts the tail
 * back, inflates into a buffer one byte larger than the largest valid box, checks the exact size,
 * and unpacks the indices. Both streams carry state between boxes, so boxes must be compressed and
 * read in the same order.
 */
#include "kodek/palet_ringkas.h"

#include <zlib.h>

#include <algorithm>

namespace kavra {
namespace {

constexpr int kTingkatDeflate = 6;
constexpr std::size_t kPotongan = 4096;  // output grows by this much at a time
// How every sync flush ends; not sent.
constexpr std::uint8_t kEkorFlush[4] = {0x00, 0x00, 0xFF, 0xFF};

// Rows round up to whole bytes: 5 pixels at 2 bits are 10 bits, which take 2 bytes.
std::size_t panjangBaris(int w, int bit) {
  return (static_cast<std::size_t>(w) * static_cast<std::size_t>(bit) + 7) / 8;
}

}  // namespace

// For example, 3 colours need 2 bits and 17 colours need 8.
int bitIndeks(int jumlah) {
  if (jumlah <= 2) return 1;
  if (jumlah <= 4) return 2;
  if (jumlah <= 16) return 4;
  return 8;
}

struct PemampatRingkas::Aliran {
  z_stream z{};
  bool siap = false;
  // When init fails, siap stays false and mampat and urai then fail without touching the stream.
  Aliran() { siap = deflateInit(&z, kTingkatDeflate) == Z_OK; }
  ~Aliran() {
    if (siap) deflateEnd(&z);
  }
};

PemampatRingkas::PemampatRingkas() : a_(std::make_unique<Aliran>()) {}
PemampatRingkas::~PemampatRingkas() = default;

void PemampatRingkas::mulaiUlang() {
  if (a_->siap) deflateReset(&a_->z);
}

Hasil<std::vector<std::uint8_t>> PemampatRingkas::mampat(const PaletMentah& p, int w, int h) {
  if (!a_->siap) return gagal("palet ringkas: deflate tidak siap");
  // The count travels as n - 1 in one byte, so it is held to 1..256.
  const int n = std::clamp(p.jumlah, 1, 256);
  if (w < 1 || h < 1 || p.indeks.size() < static_cast<std::size_t>(w) * h) {
    return gagal("palet ringkas: ukuran salah");
  }
  const int bit = bitIndeks(n);
  const std::size_t baris = panjangBaris(w, bit);
  // The buffer is zero-filled because the packing below only ORs bits in.
  mentah_.assign(1 + 3 * static_cast<std::size_t>(n) + baris * h, 0);
  mentah_[0] = static_cast<std::uint8_t>(n - 1);
  std::copy_n(p.palet.begin(), 3 * n, mentah_.begin() + 1);
  std::uint8_t* o = mentah_.data() + 1 + 3 * n;
  const std::uint8_t* s = p.indeks.data();
  for (int y = 0; y < h; ++y, o += baris) {
    for (int x = 0; x < w; ++x) {
      // Example at 2 bits: pixel 5 starts at bit 10, so it lands in byte 1, shifted left by 8 - 2
      // - 2 = 4.
      const int geser = 8 - bit - (x * bit) % 8;
      o[x * bit / 8] |= static_cast<std::uint8_t>(*s++ << geser);
    }
  }
  z_stream& z = a_->z;
  std::vector<std::uint8_t> keluar;
  z.next_in = mentah_.data();
  z.avail_in = static_cast<uInt>(mentah_.size());
  // Output grows 4096 bytes at a time. A completely filled chunk may mean deflate has more to
  // give, so the loop runs again.
  do {
    const std::size_t lama = keluar.size();
    keluar.resize(lama + kPotongan);
    z.next_out = keluar.data() + lama;
    z.avail_out = static_cast<uInt>(kPotongan);
    if (deflate(&z, Z_SYNC_FLUSH) == Z_STREAM_ERROR) {
      deflateReset(&z);
      return gagal("palet ringkas: deflate gagal");
    }
    keluar.resize(keluar.size() - z.avail_out);
  } while (z.avail_in > 0 || z.avail_out == 0);
  // A sync flush ends with the same four bytes each time; they are checked here and dropped, since
  // the reader restores them.
  if (keluar.size() < 4 || !std::equal(keluar.end() - 4, keluar.end(), kEkorFlush)) {
    deflateReset(&z);
    return gagal("palet ringkas: deflate gagal");
  }
  keluar.resize(keluar.size() - 4);
  return keluar;
}

struct PenguraiRingkas::Aliran {
  z_stream z{};
  bool siap = false;
  Aliran() { siap = inflateInit(&z) == Z_OK; }
  ~Aliran() {
    if (siap) inflateEnd(&z);
  }
};

PenguraiRingkas::PenguraiRingkas() : a_(std::make_unique<Aliran>()) {}
PenguraiRingkas::~PenguraiRingkas() = default;

void PenguraiRingkas::mulaiUlang() {
  if (a_->siap) inflateReset(&a_->z);
  rusak_ = false;
}

Hasil<Citra> PenguraiRingkas::urai(std::span<const std::uint8_t> isi, int w, int h,
                                   long long luasMaks) {
  if (rusak_ || !a_->siap) return gagal("palet ringkas rusak");
  // Widening to long long keeps w × h from overflowing int before the limit check.
  if (w < 1 || h < 1 || 1LL * w * h > luasMaks || isi.empty()) {
    rusak_ = true;  // the box was not read, so the stream is out of step
    return gagal("palet ringkas rusak");
  }
  // At most: 256 colours and a byte per index; one byte more tells an overlong box apart.
  mentah_.resize(1 + 768 + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 1);
  z_stream& z = a_->z;
  masuk_.assign(isi.begin(), isi.end());
  masuk_.insert(masuk_.end(), std::begin(kEkorFlush), std::end(kEkorFlush));
  z.next_in = masuk_.data();
  z.avail_in = static_cast<uInt>(masuk_.size());
  z.next_out = mentah_.data();
  z.avail_out = static_cast<uInt>(mentah_.size());
  const int r = inflate(&z, Z_SYNC_FLUSH);
  const std::size_t dapat = mentah_.size() - z.avail_out;
  // The box counts as whole only if all input was used and the buffer kept spare room. A full
  // buffer means the data was longer than any valid box of this size.
  const bool lengkap = (r == Z_OK || r == Z_BUF_ERROR) && z.avail_in == 0 && z.avail_out > 0;
  const int n = dapat > 0 ? mentah_[0] + 1 : 0;
  const int bit = bitIndeks(n);
  const std::size_t baris = panjangBaris(w, bit);
  // Example: 3 colours on a 5 × 2 box use 2 bits per index and 2-byte rows, so the box must be
  // exactly 1 + 9 + 4 = 14 bytes.
  if (!lengkap || n == 0 || dapat != 1 + 3 * static_cast<std::size_t>(n) + baris * h) {
    // The inflate state has moved by an unknown amount, so any later box would be misread.
    rusak_ = true;
    return gagal("palet ringkas rusak");
  }
  palet_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    palet_[i] = {mentah_[1 + 3 * i], mentah_[2 + 3 * i], mentah_[3 + 3 * i]};
  indeks_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const std::uint8_t* s = mentah_.data() + 1 + 3 * n;
  // The unpacking reverses the packing: the same shift brings each index down, and this mask keeps
  // only its bits.
  const int topeng = (1 << bit) - 1;
  std::uint8_t* o = indeks_.data();
  for (int y = 0; y < h; ++y, s += baris) {
    for (int x = 0; x < w; ++x) {
      *o++ = static_cast<std::uint8_t>((s[x * bit / 8] >> (8 - bit - (x * bit) % 8)) & topeng);
    }
  }
  Citra c;
  c.jenis = Citra::Jenis::Indeks;
  c.lebar = w;
  c.tinggi = h;
  c.data = indeks_.data();
  c.jarak = static_cast<std::size_t>(w);
  c.palet = palet_;
  return c;
}

}  // namespace kavra

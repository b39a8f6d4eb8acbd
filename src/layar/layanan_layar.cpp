#include "layar/layanan_layar.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dasar/format.h"
#include "kodek/bingkai.h"
#include "kodek/kotak_salin.h"
#include "kodek/mutu.h"
#include "kodek/peta_ubah.h"
#include "layar/teks_layar.h"
#include "platform/platform.h"
#include "platform/suntik.h"

namespace kavra {

using std::chrono::nanoseconds;

LayananLayar::LayananLayar(std::shared_ptr<Koneksi> link, PengaturanLayar atur)
    : link_(std::move(link)),
      atur_(std::move(atur)),
      w_(link_),
      r_(link_),
      pengatur_(pengaturBaru(atur_.pengatur)),
      video_(atur_.aturVideo) {}

LayananLayar::~LayananLayar() { akhiri(); }

void LayananLayar::akhiri() {
  kv_tangkap_pemberitahu(nullptr);
  if (tangkapJalan_) {
    kv_tangkap_henti();
    tangkapJalan_ = false;
  }
  // Wakes the reader out of its blocked read; pending output still goes out before the end.
  link_->tutup();
  // Events still waiting are dropped; a reader waiting for room in the queue wakes too.
  b_.masukan.tutup();
  if (pembaca_.joinable()) pembaca_.join();
  if (penyuntik_.joinable()) penyuntik_.join();
  // Whatever the viewer left pressed is released, so nothing stays held for the local user.
  if (suntikJalan_) lepasSemuaDitekan();
  suntikJalan_ = false;
}

Hasil<void> LayananLayar::layani(const std::string& kunci, const std::string& opsi) {
  b_.opsi.baca(opsi);
  (void)b_.opsi.ambilMintaPenuh();

  Pesan halo;
  halo.Jenis = "layar_halo";
  halo.Kunci = kunci;
  halo.Teks = teksPlatform().nama;
  if (auto t = w_.Tulis(halo); !t) return gagal(t.error());

  const nanoseconds aktif = atur_.masukanAktif;
  suntikJalan_ = true;
  penyuntik_ = std::jthread([this, aktif] { suntikLayar(b_, aktif); });
  pembaca_ = std::jthread([this] { bacaLayar(r_, w_, b_); });

  Akhir akhir = mulai();
  while (!akhir) akhir = putaran();
  akhiri();
  return *akhir;
}

LayananLayar::Akhir LayananLayar::mulai() {
  const TeksPlatform teks = teksPlatform();
  const std::int32_t pilih = b_.pilihLayar.load(std::memory_order_acquire);
  kv_tangkap_pemberitahu([this] {
    gambarTerbit_.store(true);
    b_.sinyal.bangunkan();
  });
  // Where the desktop asks its user once more, the viewer hears why nothing shows yet.
  if (kv_tanya_desktop() && !teks.izinDialog.empty()) kirimPesanTuan(w_, "info", teks.izinDialog);
  if (!mulaiTangkap(pilih)) return Hasil<void>{};
  // Asked after the start: where the desktop's dialog grants control, the answer is known then.
  if (kv_izin_akses() == 0) kirimPesanTuan(w_, "info", teks.izinAksesBelum);
  papanAda_ = kv_papan_tersedia();
  if (!papanAda_ && !teks.papanTidakAda.empty()) kirimPesanTuan(w_, "info", teks.papanTidakAda);
  kirimTeksTuan(w_, teksDaftarLayar(daftarMonitorTuan(), pilih));
  kirimTeksTuan(w_, {{"jenis", "kursor"}, {"c", "default"}});
  kirimPesanTuan(w_, "info", susunTeks("tersambung, layar %dx%d", lebar_, tinggi_));

  const auto kini = Jam::now();
  pengatur_ = pengaturBaru(atur_.pengatur);
  ubahTerakhir_ = kini;
  papan_.emplace(w_, b_.tempelTerakhir, atur_.periksaPapan, kini, atur_.batasTeksPapan);
  return std::nullopt;
}

bool LayananLayar::mulaiTangkap(std::int32_t pilih) {
  int w = 0, h = 0;
  const int kode = kv_tangkap_mulai(pilih, w, h);
  // A start stops any earlier capture, whatever its result.
  tangkapJalan_ = true;
  layarKini_ = pilih;
  if (kode != 0) {
    kirimPesanTuan(w_, "galat", teksGagalTangkap(kode));
    return false;
  }
  lebar_ = w;
  tinggi_ = h;
  bufSah_ = false;
  return true;
}

void LayananLayar::terimaAck() {
  (void)pengatur_.ack();
  if (belumAck_ > 0) --belumAck_;
}

bool LayananLayar::tahanAliran() {
  while (belumAck_ >= 3) {
    if (b_.sinyal.selesai.tertutup()) return false;
    if (!b_.sinyal.ack.ambil()) return false;
    terimaAck();
  }
  while (b_.sinyal.ack.coba()) terimaAck();
  return true;
}

void LayananLayar::laporMutu(int indeks, const TingkatMutu& t) {
  const auto kbps = static_cast<std::int64_t>(pengatur_.laju() / 1024.0);
  nlohmann::json j = {{"jenis", "mutu"},
                      {"tingkat", indeks},
                      {"nama", std::string(t.nama)},
                      {"otomatis", b_.opsi.otomatis()},
                      {"kbps", kbps}};
  // With video agreed: the pace of the video regions (frames a second, size in percent).
  if (bolehVideo_) {
    const LajuVideo v = video_.laju(t);
    j["video_fps"] = v.fps;
    j["video_skala"] = v.skala;
  }
  kirimTeksTuan(w_, j);
}

void LayananLayar::lupakanRiwayat() {
  adaRef_ = false;
  kasar_.clear();
  rugi_.clear();
  kabur_.clear();
  akhirSudah_ = false;
  video_.lupakan();
}

std::uint32_t LayananLayar::tawaran() const {
  return (1u << kKodeSalin) | (1u << kKodeRingkas) | (atur_.video ? 1u << kKodeVideo : 0u);
}

void LayananLayar::tawarkanTambahan() {
  if (!atur_.tambahan || tambahanDitawarkan_) return;
  tambahanDitawarkan_ = true;
  nlohmann::json kode = nlohmann::json::array();
  for (int k = 0; k < kJumlahKode; ++k) {
    if (tawaran() & (1u << k)) kode.push_back(k);
  }
  kirimTeksTuan(w_, {{"jenis", kJenisTambahan}, {"kode", kode}});
}

void LayananLayar::ikutiTambahan() {
  const std::uint32_t n = b_.jawabTambahan.load(std::memory_order_acquire);
  if (n == jawabDilihat_) return;
  jawabDilihat_ = n;
  // An answer to an offer never made (or made while switched off) allows nothing.
  const std::uint32_t kode =
      tambahanDitawarkan_ ? b_.kodeTambahan.load(std::memory_order_acquire) & tawaran() : 0;
  bolehSalin_ = (kode & (1u << kKodeSalin)) != 0;
  bolehRingkas_ = (kode & (1u << kKodeRingkas)) != 0;
  bolehVideo_ = (kode & (1u << kKodeVideo)) != 0;
  // Every answer starts the viewer's video afresh: new streams, each from a keyframe.
  video_.lupakan();
  // The viewer started a fresh stream before it answered.
  ringkas_.mulaiUlang();
}

TambahanSusun LayananLayar::tambahan() {
  return TambahanSusun{salin_, bolehRingkas_ ? &ringkas_ : nullptr,
                       bolehVideo_ ? &video_ : nullptr};
}

LayananLayar::Akhir LayananLayar::putaran() {
  const auto awal = Jam::now();
  if (!tahanAliran()) return Hasil<void>{};

  const int indeks = b_.opsi.tingkatBerlaku(pengatur_.tingkat());
  const TingkatMutu& t = barisMutu(indeks);
  if (indeks != laporTerakhir_) laporMutu(indeks, t);
  laporTerakhir_ = indeks;
  ikutiTambahan();
  if (const auto n = b_.mintaKunci.load(std::memory_order_acquire); n != mintaKunciDilihat_) {
    mintaKunciDilihat_ = n;
    video_.mintaKunci();
  }

  if (!ikutiPilihanLayar()) return Hasil<void>{};
  // A clipboard the host cannot reach is not watched: what it would read there is stale.
  if (papanAda_) papan_->langkah(Jam::now());

  const std::size_t ukuran = static_cast<std::size_t>(std::max(lebar_, 0)) *
                             static_cast<std::size_t>(std::max(tinggi_, 0)) * 4;
  if (buf_.size() != ukuran) {
    buf_.assign(ukuran, 0);
    bufSah_ = false;
  }

  const int ambil = kv_tangkap_ambil_ubah(buf_, lebar_, tinggi_, bufSah_, ubahAsli_);
  if (ambil == 1) {
    bufSah_ = true;
    ubah_.clear();
    for (const auto& k : ubahAsli_) ubah_.push_back(Kotak{k.x, k.y, k.x + k.w, k.y + k.h});
  }
  if (ambil < 0) {
    if (auto sebab = kv_tangkap_berakhir()) {
      kirimPesanTuan(w_, "galat", *sebab);
      return Hasil<void>{};
    }
    if (ikutiUkuran()) return std::nullopt;
    if (tungguTuan(b_.sinyal.selesai, nullptr, atur_.ulangTanpaGambar)) return Hasil<void>{};
    return std::nullopt;
  }
  if (auto g = kirimGambar(t, ambil == 1)) return gagal(std::move(*g));
  // The video regions slowed down or started: the viewer hears it with the level.
  if (bolehVideo_ && video_.ambilLajuBerubah(t)) laporMutu(indeks, t);

  if (tungguGambar(t, jedaPutaran(t, awal))) return Hasil<void>{};
  return std::nullopt;
}

bool LayananLayar::ikutiPilihanLayar() {
  // Read once: a choice arriving later in the pass is seen by the next pass.
  const std::int32_t pilih = b_.pilihLayar.load(std::memory_order_acquire);
  if (pilih == layarKini_) return true;
  if (!mulaiTangkap(pilih)) return false;
  kirimTeksTuan(w_, teksDaftarLayar(daftarMonitorTuan(), pilih));
  kirimPesanTuan(w_, "info", susunTeks("layar %dx%d", lebar_, tinggi_));
  lupakanRiwayat();
  adaGambar_ = false;
  return true;
}

bool LayananLayar::ikutiUkuran() {
  int w = 0, h = 0;
  if (!kv_tangkap_ukuran(w, h) || w <= 0 || h <= 0 || (w == lebar_ && h == tinggi_)) return false;
  lebar_ = w;
  tinggi_ = h;
  bufSah_ = false;
  BatasLayar b = keadaanSuntik().batas;
  b.lebar = w;
  b.tinggi = h;
  aturBatasLayar(b);
  kirimTeksTuan(w_, teksDaftarLayar(daftarMonitorTuan(), layarKini_));
  kirimPesanTuan(w_, "info", susunTeks("layar %dx%d", lebar_, tinggi_));
  lupakanRiwayat();
  adaGambar_ = false;
  return true;
}

std::optional<Galat> LayananLayar::kirimGambar(const TingkatMutu& t, bool baru) {
  if (baru) adaGambar_ = true;
  if (b_.opsi.ambilMintaPenuh()) {
    lupakanRiwayat();
    baru = adaGambar_;
  }

  kursorPutaran_.reset();
  HasilSusun hasil;
  const bool ubah = baru && susunUbah(t, hasil);
  if (!ubah) susunHalus(t, hasil);
  if (auto g = kirimBingkai(hasil)) return g;
  if (ubah) majukanRef();
  return std::nullopt;
}

void LayananLayar::majukanRef() {
  if (adaRef_ && ref_.size() == buf_.size()) {
    salinPetak(buf_, ref_, lebar_, tinggi_, peta_);
  } else {
    ref_.assign(buf_.begin(), buf_.end());
  }
  adaRef_ = true;
}

std::pair<int, int> LayananLayar::kursor() {
  if (!kursorPutaran_) {
    int x = 0, y = 0;
    kv_kursor_posisi(x, y);
    kursorPutaran_.emplace(x, y);
  }
  return *kursorPutaran_;
}

bool LayananLayar::susunUbah(const TingkatMutu& t, HasilSusun& hasil) {
  if (adaRef_ && ref_.size() == buf_.size()) {
    petaUbahDalam(ref_, buf_, lebar_, tinggi_, ubah_, peta_);
  } else {
    petaUbah({}, buf_, lebar_, tinggi_, peta_);
  }
  if (std::none_of(peta_.begin(), peta_.end(), [](std::uint8_t f) { return f != 0; })) {
    return false;
  }

  std::span<const std::uint8_t> sebelum;
  if (adaRef_ && ref_.size() == buf_.size()) sebelum = ref_;
  salin_.clear();
  if (bolehSalin_ && !sebelum.empty()) cariSalinan();
  const auto [kx, ky] = kursor();
  hasil = penyusun_.susun(buf_, lebar_, tinggi_, peta_, false, t, kx, ky, sebelum, tambahan());
  if (hasil.ringkasGagal) bolehRingkas_ = false;
  if (kasar_.size() != peta_.size()) kasar_.assign(peta_.size(), 0);
  for (std::size_t i = 0; i < peta_.size() && i < hasil.kasar.size(); ++i) {
    // Also an unchanged tile a photo region painted over is coarse now; a tile only partly sent
    // again keeps what it still awaits.
    if (hasil.kasar[i]) {
      kasar_[i] = 1;
    } else if (peta_[i] && hasil.penuh[i]) {
      kasar_[i] = 0;
    }
  }
  catatRugi(peta_, hasil);
  akhirSudah_ = false;
  ubahTerakhir_ = Jam::now();
  return true;
}

bool LayananLayar::susunHalus(const TingkatMutu& t, HasilSusun& hasil) {
  const bool akhir = atur_.mutuAkhir > 0;
  if (t.diam < 1 && !akhir) return false;
  const bool adaRugi =
      akhir && !akhirSudah_ && std::any_of(rugi_.begin(), rugi_.end(), [](auto f) { return f; });
  if (!adaKasar() && !adaRugi) return false;
  if (Jam::now() - ubahTerakhir_ <= tunda(t)) return false;
  if (!adaRef_ || ref_.size() != buf_.size()) return false;
  const auto jumlah = static_cast<std::size_t>(gridPetak(lebar_, tinggi_).jumlah());
  // The tiles still coarse and, with the final quality set, every tile the viewer holds lossy:
  // one pass brings them all to the end of this still period.
  petaHalus_.assign(jumlah, 0);
  for (const PetaUbah* m : {&kasar_, &rugi_}) {
    if (m == &rugi_ && !akhir) continue;
    if (m->size() != jumlah) continue;
    for (std::size_t i = 0; i < jumlah; ++i) petaHalus_[i] |= (*m)[i];
  }
  const TingkatMutu tingkat = akhir ? tingkatAkhir(t, atur_.mutuAkhir) : t;
  salin_.clear();
  const auto [kx, ky] = kursor();
  hasil = penyusun_.susun(ref_, lebar_, tinggi_, petaHalus_, true, tingkat, kx, ky, {}, tambahan());
  if (hasil.ringkasGagal) bolehRingkas_ = false;
  catatRugi(petaHalus_, hasil);
  kasar_.clear();
  // The screen went still: its video, if any, has stopped.
  video_.lupakan();
  if (akhir) {
    // Once per still period: what is left lossy now stays until the next change.
    rugi_.clear();
    akhirSudah_ = true;
  }
  return true;
}

void LayananLayar::catatRugi(const PetaUbah& peta, const HasilSusun& hasil) {
  if (rugi_.size() != peta.size()) rugi_.assign(peta.size(), 0);
  if (kabur_.size() != peta.size()) kabur_.assign(peta.size(), 0);
  for (std::size_t i = 0; i < rugi_.size() && i < hasil.jpeg.size(); ++i) {
    if (hasil.jpeg[i]) {
      rugi_[i] = kabur_[i] = 1;
    } else if (peta[i] && hasil.penuh[i]) {
      rugi_[i] = kabur_[i] = 0;
    }
  }
}

void LayananLayar::cariSalinan() {
  // Never copy what the viewer holds approximately.
  PetaUbah takPasti(peta_.size(), 0);
  for (const PetaUbah* m : {&kasar_, &rugi_, &kabur_}) {
    for (std::size_t i = 0; i < m->size() && i < takPasti.size(); ++i) takPasti[i] |= (*m)[i];
  }
  salin_ = siapkanSalin(ref_, buf_, lebar_, tinggi_, peta_, takPasti);
}

std::optional<Galat> LayananLayar::kirimBingkai(const HasilSusun& hasil) {
  // The offer goes out with the first frame, so a viewer reads it before anything could use it.
  if (!hasil.pesan.empty()) tawarkanTambahan();
  for (const auto& pesan : hasil.pesan) {
    if (auto tulis = w_.TulisBiner("layar", 0, pesan); !tulis) {
      kv_tangkap_henti();
      tangkapJalan_ = false;
      return tulis.error();
    }
    pengatur_.kirim(pengatur_.sekarang(), static_cast<std::int64_t>(pesan.size()),
                    pengatur_.tertunda() == 0);
    ++belumAck_;
  }
  return std::nullopt;
}

nanoseconds LayananLayar::tunda(const TingkatMutu& t) const {
  return atur_.tunda.value_or(std::chrono::milliseconds(t.tunda));
}

bool LayananLayar::adaKasar() const {
  return std::any_of(kasar_.begin(), kasar_.end(), [](std::uint8_t f) { return f != 0; });
}

nanoseconds LayananLayar::selang(const TingkatMutu& t) const {
  return b_.batasMasukan.muat() > sekarangNano()
             ? atur_.jedaMasukan
             : nanoseconds(1'000'000'000LL / std::max(t.fps, 1));
}

bool LayananLayar::tungguGambar(const TingkatMutu& t, nanoseconds lama) {
  auto batas = Jam::now() + lama;
  while (true) {
    if (b_.sinyal.selesai.tertutup()) return true;
    const auto sisa = std::max(nanoseconds::zero(), batas - Jam::now());
    const bool bangun = b_.sinyal.bangun.ambil(sisa).has_value();
    if (b_.sinyal.selesai.tertutup()) return true;
    if (!bangun || !gambarTerbit_.exchange(false)) return false;
    // A new picture: go once the frame interval since the last change frame has passed.
    const auto boleh = ubahTerakhir_ + selang(t);
    if (Jam::now() >= boleh) return false;
    batas = std::min(batas, boleh);
  }
}

nanoseconds LayananLayar::jedaPutaran(const TingkatMutu& t, Jam::time_point awal) const {
  const auto kini = Jam::now();
  nanoseconds selang = this->selang(t);
  const nanoseconds e = kini - ubahTerakhir_;
  const bool akhir = !akhirSudah_ && atur_.mutuAkhir > 0 &&
                     std::any_of(rugi_.begin(), rugi_.end(), [](std::uint8_t f) { return f != 0; });
  if ((t.diam > 0 && adaKasar()) || akhir) {
    const nanoseconds g = tunda(t) + atur_.tambahHalus;
    if (e < g) selang = std::min(selang, g - e);
  }
  return std::max(selang - (kini - awal), atur_.jedaMin);
}

}  // namespace kavra

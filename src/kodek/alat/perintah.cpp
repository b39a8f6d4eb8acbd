/*
 * Implements the two kavra-kodek commands. kodekan parses its options, reads the picture and an
 * optional previous one, builds a change map, optionally plans copy boxes and a compact palette
 * stream, runs susunBingkai, writes each message to KELUAR.N.bin and prints a JSON summary. gambar
 * reads message files in order, paints each onto one Kanvas and writes the canvas as a PNG; it
 * restarts the compact stream at every file ending in .0.bin. Both return 2 for usage errors, 1
 * for file or frame errors and 0 on success.
 */
#include "perintah.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "berkas_png.h"
#include "dasar/format.h"
#include "kodek/bingkai.h"
#include "kodek/kanvas.h"
#include "kodek/kotak_salin.h"
#include "kodek/palet_ringkas.h"
#include "kodek/peta_ubah.h"
#include "kodek/susun_bingkai.h"

namespace kavra {
namespace {

constexpr const char* kPakaiKodekan =
    "pakai: kavra-kodek kodekan [--tingkat N] [--sebelum SEBELUM.png] [--kursor X,Y] "
    "[--tambahan] GAMBAR.png KELUAR";
// The messages of one kodekan run share one compact stream; KELUAR.0.bin starts a new one.
constexpr const char* kPakaiGambar = "pakai: kavra-kodek gambar PESAN.bin... KELUAR.png";

struct OpsiKodekan {
  int tingkat = 1;
  std::string sebelum;
  int kursorX = 0, kursorY = 0;
  bool tambahan = false;  // copy boxes and compact palette boxes, as to a viewer that agreed
  std::string gambar, keluar;
};

// Accepts only a whole decimal int with an optional leading minus: "12x", "" and values that
// overflow give nullopt.
std::optional<int> angka(std::string_view s) {
  int v = 0;
  const auto [p, e] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (e != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Parses the options; returns an error text for bad arguments.
Hasil<OpsiKodekan> bacaOpsiKodekan(const std::vector<std::string>& arg) {
  OpsiKodekan o;
  std::vector<std::string> posisi;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    const std::string& a = arg[i];
    if (a == "--tambahan") {
      o.tambahan = true;
      continue;
    }
    // These three options take the following argument as their value.
    const bool bernilai = a == "--tingkat" || a == "--sebelum" || a == "--kursor";
    if (!bernilai) {
      // Any other word starting with "--" is an error; everything else, including "-", is
      // positional.
      if (a.starts_with("--")) return gagal(susunTeks("opsi tidak dikenal %q", a));
      posisi.push_back(a);
      continue;
    }
    if (i + 1 >= arg.size()) return gagal(susunTeks("%s perlu nilai", a));
    const std::string& v = arg[++i];
    if (a == "--tingkat") {
      const auto n = angka(v);
      // The range comes from kJumlahTingkat, so a valid tingkat can index tingkatMutu.
      if (!n || *n < 0 || *n >= kJumlahTingkat)
        return gagal(susunTeks("tingkat %q bukan 0 sampai 4", v));
      o.tingkat = *n;
    } else if (a == "--sebelum") {
      o.sebelum = v;
    } else {
      // "10,20" gives x 10 and y 20; "10" has no comma, so y is missing and parsing fails.
      const auto koma = v.find(',');
      const auto x = angka(std::string_view(v).substr(0, koma));
      const auto y =
          koma == std::string::npos ? std::nullopt : angka(std::string_view(v).substr(koma + 1));
      if (!x || !y) return gagal(susunTeks("kursor %q bukan X,Y", v));
      o.kursorX = *x;
      o.kursorY = *y;
    }
  }
  // Exactly two positional arguments: the picture and the output prefix.
  if (posisi.size() != 2) return gagal(kPakaiKodekan);
  o.gambar = posisi[0];
  o.keluar = posisi[1];
  return o;
}

Hasil<void> tulisBerkas(const std::string& jalur, const std::vector<std::uint8_t>& isi) {
  std::ofstream f(jalur, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(isi.data()), static_cast<std::streamsize>(isi.size()));
  f.close();
  // Checked after close(), so a failed final flush is also reported.
  if (!f) return gagal(susunTeks("%s: gagal menulis", jalur));
  return {};
}

Hasil<std::vector<std::uint8_t>> bacaBerkas(const std::string& jalur) {
  std::ifstream f(jalur, std::ios::binary);
  if (!f) return gagal(susunTeks("%s: tidak bisa dibuka", jalur));
  std::vector<std::uint8_t> isi((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
  // Only bad() counts: the end of file the iterator stops at sets eof and fail, not bad.
  if (f.bad()) return gagal(susunTeks("%s: gagal dibaca", jalur));
  return isi;
}

nlohmann::ordered_json ringkasan(const OpsiKodekan& o, const GambarBerkas& g, const PetaUbah& peta,
                                 const HasilSusun& h, const std::vector<std::string>& berkas,
                                 double ms) {
  nlohmann::ordered_json j;
  j["tingkat"] = o.tingkat;
  j["nama"] = std::string(tingkatMutu[o.tingkat].nama);
  j["lebar"] = g.lebar;
  j["tinggi"] = g.tinggi;
  j["petak"] = peta.size();
  // Counts the map entries equal to 1.
  j["petak_berubah"] = std::count(peta.begin(), peta.end(), 1);
  j["petak_kasar"] = std::count(h.kasar.begin(), h.kasar.end(), 1);
  j["kotak"] = {{"jpeg", h.jumlahKode[kKodeJpeg]},
                {"warna", h.jumlahKode[kKodeWarna]},
                {"png", h.jumlahKode[kKodePng]}};
  if (o.tambahan) {
    j["kotak"]["salin"] = h.jumlahKode[kKodeSalin];
    j["kotak"]["ringkas"] = h.jumlahKode[kKodeRingkas];
  }
  std::size_t total = 0;
  j["pesan"] = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < h.pesan.size(); ++i) {
    // berkas holds one name per message, in the same order.
    j["pesan"].push_back({{"berkas", berkas[i]}, {"bita", h.pesan[i].size()}});
    total += h.pesan[i].size();
  }
  j["bita"] = total;
  j["ms"] = ms;
  return j;
}

}  // namespace

int perintahKodekan(const std::vector<std::string>& arg, std::ostream& keluar,
                    std::ostream& galat) {
  auto o = bacaOpsiKodekan(arg);
  if (!o) {
    galat << "kavra-kodek: " << o.error().teks << "\n" << kPakaiKodekan << "\n";
    return 2;
  }
  auto g = bacaPng(o->gambar);
  if (!g) return galat << "kavra-kodek: " << g.error().teks << "\n", 1;
  std::vector<std::uint8_t> sebelum;
  if (!o->sebelum.empty()) {
    auto s = bacaPng(o->sebelum);
    if (!s) return galat << "kavra-kodek: " << s.error().teks << "\n", 1;
    // A previous picture of another size counts as none: every tile is sent.
    if (s->lebar == g->lebar && s->tinggi == g->tinggi) sebelum = std::move(s->piksel);
  }
  PetaUbah peta = petaUbah(sebelum, g->piksel, g->lebar, g->tinggi);
  // The summary reports this copy, taken before peta is handed to the planning steps.
  const PetaUbah petaAwal = peta;
  // The timing covers planning and encoding only, not PNG reading or file writing.
  const auto mulai = std::chrono::steady_clock::now();
  std::vector<Salinan> salin;
  PemampatRingkas ringkas;
  TambahanSusun tambahan;
  if (o->tambahan) {
    // `sebelum` becomes what the viewer holds after the copies.
    if (!sebelum.empty()) salin = siapkanSalin(sebelum, g->piksel, g->lebar, g->tinggi, peta, {});
    // tambahan points at the local ringkas, which outlives the susunBingkai call below.
    tambahan = {salin, &ringkas};
  }
  HasilSusun h =
      susunBingkai(g->piksel, g->lebar, g->tinggi, peta, false, tingkatMutu[o->tingkat], o->kursorX,
                   o->kursorY, o->tambahan ? sebelum : std::vector<std::uint8_t>{}, tambahan);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mulai).count();
  std::vector<std::string> berkas;
  for (std::size_t i = 0; i < h.pesan.size(); ++i) {
    // An output prefix "out" with two messages gives out.0.bin and out.1.bin.
    berkas.push_back(susunTeks("%s.%d.bin", o->keluar, i));
    if (auto t = tulisBerkas(berkas.back(), h.pesan[i]); !t) {
      return galat << "kavra-kodek: " << t.error().teks << "\n", 1;
    }
  }
  // A second message left by an earlier run would be applied by mistake.
  std::error_code ec;
  // The error_code form keeps a missing file from throwing.
  if (h.pesan.size() < 2) std::filesystem::remove(susunTeks("%s.1.bin", o->keluar), ec);
  keluar << ringkasan(*o, *g, petaAwal, h, berkas, ms).dump(2) << "\n";
  return 0;
}

int perintahGambar(const std::vector<std::string>& arg, std::ostream& keluar, std::ostream& galat) {
  if (arg.size() < 2) {
    galat << kPakaiGambar << "\n";
    return 2;
  }
  Kanvas k;
  int rusak = 0;
  // The last argument is the output PNG, so it is never read as a message.
  for (std::size_t i = 0; i + 1 < arg.size(); ++i) {
    auto isi = bacaBerkas(arg[i]);
    if (!isi) return galat << "kavra-kodek: " << isi.error().teks << "\n", 1;
    if (arg[i].ends_with(".0.bin")) k.mulaiRingkas();
    // A broken frame is reported and counted, and the remaining files are still applied.
    if (auto h = k.gambar(*isi); !h) {
      galat << "kavra-kodek: " << arg[i] << ": bingkai rusak: " << h.error().teks << "\n";
      ++rusak;
    }
  }
  // Fails when no message produced a valid frame, so there is no canvas size to write.
  if (!k.dapat) return galat << "kavra-kodek: tidak ada bingkai yang sah\n", 1;
  if (auto t = tulisPng(arg.back(), k.lebar, k.tinggi, k.piksel); !t) {
    return galat << "kavra-kodek: " << t.error().teks << "\n", 1;
  }
  keluar << "{\"lebar\": " << k.lebar << ", \"tinggi\": " << k.tinggi
         << ", \"pesan\": " << k.nomor.muat() << ", \"rusak\": " << rusak << "}\n";
  // Returns 1 when any frame was broken, even though the PNG was written.
  return rusak == 0 ? 0 : 1;
}

}  // namespace kavra

#pragma once
// The user's input events of a viewer session, as values. Only the session knows their wire
// form.
namespace kavra {

enum class JenisMouse { Gerak, Tekan, Lepas };
enum class TombolMouse { Kiri = 0, Tengah = 1, Kanan = 2 };

// A pointer event at remote pixels (x, y); `tombol` matters for a press or a release only.
struct KejadianMouse {
  JenisMouse jenis = JenisMouse::Gerak;
  int x = 0, y = 0;
  TombolMouse tombol = TombolMouse::Kiri;
  bool operator==(const KejadianMouse&) const = default;
};

// A key by its wire code, pressed or released.
struct KejadianKunci {
  int kode = 0;
  bool lepas = false;
  bool operator==(const KejadianKunci&) const = default;
};

}  // namespace kavra

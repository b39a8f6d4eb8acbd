#pragma once
// What a viewer view calls when the user acts: one function per logic operation, so tests can
// record the calls. The defaults (aksiLayarAsli) call the real operations of ui/layar.h and read
// the real clipboards. Called on the UI thread only.
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavra {

struct AksiLayar {
  // jenis 0 move, 1 press, 2 release; remote pixels; tombol 0 left, 1 middle, 2 right.
  std::function<void(int n, int jenis, int x, int y, int tombol)> mouse;
  std::function<void(int n, int jumlah)> roda;  // multiples of 120
  std::function<void(int n, int kode, int lepas)> tombol;
  std::function<void(int n, const std::string& teks)> tempel;
  std::function<void(int n, const std::vector<std::filesystem::path>& daftar)> tempelFile;
  // "putus", "cad", "ambil" (take the copied files that wait), "mutu:…", "layar:…"
  std::function<void(int n, const std::string& aksi)> aksi;
  std::function<void(int n)> tutup;  // the window closed after its session ended
  // The local clipboard: its file paths (none when it holds no file), and plain text.
  std::function<std::optional<std::vector<std::filesystem::path>>()> papanFile;
  std::function<QString()> papanTeks;
};

// The operations of ui/layar.h, kv_papan_file_baca and the application's clipboard text.
AksiLayar aksiLayarAsli();

}  // namespace kavra

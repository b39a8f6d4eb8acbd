#pragma once
// What a viewer view calls when the user acts: one function per controller operation, so tests
// can record the calls. PengendaliLayar::aksi() binds them to a controller and the real
// clipboards. Called on the UI thread only.
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "penonton/masukan_penonton.h"
#include "ui/layar.h"

namespace kavra {

struct AksiLayar {
  std::function<void(int n, const KejadianMouse& k)> mouse;  // remote pixels
  std::function<void(int n, int jumlah)> roda;               // multiples of 120
  std::function<void(int n, const KejadianKunci& k)> tombol;
  std::function<void(int n, const std::string& teks)> tempel;
  std::function<void(int n, const std::vector<std::filesystem::path>& daftar)> tempelFile;
  std::function<void(int n, const PerintahBilah& p)> aksi;  // the toolbar and its menus
  std::function<void(int n)> tutup;  // the window closed after its session ended
  // The local clipboard: its file paths (none when it holds no file), and plain text.
  std::function<std::optional<std::vector<std::filesystem::path>>()> papanFile;
  std::function<QString()> papanTeks;
};

}  // namespace kavra

#pragma once
// Where transferred files go on this computer (Linux and other XDG desktops). Each place may be
// overridden in PengaturanBerkas; otherwise it comes from the environment.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "berkas/pengaturan_berkas.h"
#include "dasar/galat.h"

namespace kavra {

// HOME, or "/tmp" when it is empty.
std::filesystem::path folderRumah();

// The desktop folder: XDG_DESKTOP_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (else
// ~/.config/user-dirs.dirs), with "$HOME" expanded; else HOME/Desktop.
std::filesystem::path folderDesktop(const PengaturanBerkas& a);

// The paste area: $XDG_CACHE_HOME (else HOME/.cache) joined with "DizoreRazaz" and
// "RuzirOdivar-tempel". The marker "ruzirodivar-tempel" in its name keeps the clipboard watch
// from offering pasted uploads back to the viewer.
std::filesystem::path areaTempel(const PengaturanBerkas& a);

// Makes the paste area and removes its sub-folders older than a.umurTempel (plain files stay).
// Returns the area; a listing failure leaves the old folders.
Hasil<std::filesystem::path> siapkanAreaTempel(const PengaturanBerkas& a);

// The viewer's download folder: XDG_DOWNLOAD_DIR of user-dirs.dirs, else HOME/Downloads, joined
// with "Vevize Kavra".
std::filesystem::path folderUnduhRemote(const PengaturanBerkas& a);

// Parent of the viewer's temporary archives: TMPDIR, or "/tmp" when it is empty.
std::filesystem::path folderSementara(const PengaturanBerkas& a);

// Nanoseconds of the Unix clock now, for folder names that must not repeat.
std::int64_t nanoUnix();

// Makes a folder with its missing parents (mode 0755); the error text is the system's.
Hasil<void> buatFolder(const std::filesystem::path& p);

}  // namespace kavra

#pragma once
// Test helpers for file transfer: a sample tree of folders and files, and a tree's whole content
// as one comparable value. Test code only.
#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kavra::uji {

// Relative path -> content; folders map to "/" so empty folders count.
inline std::map<std::string, std::string> isiPohon(const std::filesystem::path& akar) {
  std::map<std::string, std::string> m;
  for (auto it = std::filesystem::recursive_directory_iterator(akar);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string rel = std::filesystem::relative(it->path(), akar).string();
    if (it->is_directory()) {
      m[rel] = "/";
    } else {
      std::ifstream f(it->path(), std::ios::binary);
      m[rel] = std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
  }
  return m;
}

inline void tulisFile(const std::filesystem::path& p, const std::string& isi) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << isi;
}

// A folder `akar` with nested and empty folders, names with spaces and non-ASCII letters, an
// empty file and one larger than a chunk.
inline void buatPohon(const std::filesystem::path& akar) {
  namespace fs = std::filesystem;
  fs::create_directories(akar / "kosong");
  fs::create_directories(akar / "dalam" / "lebih dalam" / "kosong juga");
  tulisFile(akar / "catatan rapat.txt", "rapat jam 9\n");
  tulisFile(akar / "dalam" / "ünïcödé – ñame.md", "# judul\n");
  tulisFile(akar / "dalam" / "lebih dalam" / "kosong.bin", "");
  std::string besar(300000, '\0');
  for (std::size_t i = 0; i < besar.size(); ++i) besar[i] = static_cast<char>(i * 7919 >> 3);
  tulisFile(akar / "dalam" / "besar.bin", besar);
}

// Bytes that deflate cannot shrink.
inline std::string acakan(std::size_t n, std::uint32_t benih = 1) {
  std::string s(n, '\0');
  for (auto& c : s) {
    benih = benih * 1664525u + 1013904223u;
    c = static_cast<char>(benih >> 24);
  }
  return s;
}

// An archive written exactly as given: name, content, a link target (a link when not empty)
// and the permission bits.
struct EntriZip {
  std::string nama, isi, tautan;
  unsigned mode = 0644;
};
inline void buatZip(const std::filesystem::path& zip, const std::vector<EntriZip>& entri) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_filename(a, zip.c_str());
  for (const auto& e : entri) {
    archive_entry* h = archive_entry_new();
    archive_entry_set_pathname(h, e.nama.c_str());
    if (!e.tautan.empty()) {
      archive_entry_set_filetype(h, AE_IFLNK);
      archive_entry_set_symlink(h, e.tautan.c_str());
    } else {
      archive_entry_set_filetype(h, e.nama.ends_with("/") ? AE_IFDIR : AE_IFREG);
      archive_entry_set_size(h, static_cast<la_int64_t>(e.isi.size()));
    }
    archive_entry_set_perm(h, e.mode);
    archive_write_header(a, h);
    if (!e.isi.empty()) archive_write_data(a, e.isi.data(), e.isi.size());
    archive_entry_free(h);
  }
  archive_write_free(a);
}

}  // namespace kavra::uji

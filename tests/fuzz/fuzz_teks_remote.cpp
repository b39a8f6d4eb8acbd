// Feeds arbitrary bytes to the viewer's notice reader as one "remote_teks" text, and any display
// list it holds to the lenient list reader. Neither may crash, and every entry read must come
// from an object element of the list.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "penonton/teks_remote.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view teks(reinterpret_cast<const char*>(data), size);
  auto t = kavra::uraiTeksRemote(teks);
  if (!t) return 0;
  const auto daftar = kavra::uraiDaftarMonitor(t->daftar);
  std::size_t objek = 0;
  if (t->daftar.is_array()) {
    for (const auto& e : t->daftar) objek += e.is_object() ? 1 : 0;
  }
  if (daftar.size() != objek) std::abort();
  return 0;
}

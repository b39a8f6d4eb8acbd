/*
 * Keeps the installed JembatanUI in an atomic shared pointer and forwards each kv_ operation to
 * it. The pointer is loaded anew on every call. Text views are copied into std::string because the
 * interface takes const std::string&.
 */
#include "dasar/jembatan_ui.h"

#include <atomic>

namespace kavra {
namespace {

// Starts with the base class, whose methods do nothing, so jembatanUI() never returns null, even
// before anything is installed.
std::atomic<std::shared_ptr<JembatanUI>> terpasang{std::make_shared<JembatanUI>()};

}  // namespace

void pasangJembatanUI(std::shared_ptr<JembatanUI> j) {
  if (!j) j = std::make_shared<JembatanUI>();
  terpasang.store(std::move(j));
}

// The returned shared_ptr keeps the implementation alive for the whole call, even if another
// thread installs a new one meanwhile.
std::shared_ptr<JembatanUI> jembatanUI() { return terpasang.load(); }

void kv_utama_ubah(const ModelUtama& m) { jembatanUI()->utamaUbah(m); }
void kv_utama_depan(int depan) { jembatanUI()->utamaDepan(depan); }
void kv_salin_teks(std::string_view teks) { jembatanUI()->salinTeks(std::string(teks)); }
void kv_layar_buka(int n, std::string_view judul) {
  jembatanUI()->layarBuka(n, std::string(judul));
}
void kv_layar_bingkai(int n, std::shared_ptr<const GambarBaru> g) {
  jembatanUI()->layarBingkai(n, std::move(g));
}
void kv_layar_info(int n, const InfoLayar& info) { jembatanUI()->layarInfo(n, info); }
void kv_layar_monitor(int n, const std::vector<PilihanMonitor>& menu) {
  jembatanUI()->layarMonitor(n, menu);
}
void kv_layar_kursor(int n, std::string_view nama) {
  jembatanUI()->layarKursor(n, std::string(nama));
}
void kv_layar_tutup(int n) { jembatanUI()->layarTutup(n); }

}  // namespace kavra

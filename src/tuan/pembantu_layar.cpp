/*
 * Starts a session's screen service on one of the agent's tasks. It checks capture permission,
 * uses the configured service or the real one, and then, inside the task, dials the broker's
 * loopback address and runs the service on that connection. A stop of the agent closes the
 * connection through a stop_callback. A failing end, including an exception, is logged, and the
 * connection is then closed.
 */
#include "tuan/pembantu_layar.h"

#include <charconv>
#include <exception>

#include "dasar/log.h"
#include "jaringan/koneksi_tcp.h"
#include "layar/layar.h"
#include "platform/platform.h"
#include "tuan/agen_tuan.h"

namespace kavra {
namespace {

Hasil<std::shared_ptr<KoneksiTcp>> hubungiAlamat(const std::string& alamat,
                                                 std::chrono::milliseconds batas) {
  auto titik = alamat.rfind(':');
  if (titik == std::string::npos) return gagal(susunTeks("alamat %q tidak valid", alamat));
  unsigned port = 0;
  const char* awal = alamat.data() + titik + 1;
  const char* akhir = alamat.data() + alamat.size();
  auto [p, ec] = std::from_chars(awal, akhir, port);
  // The whole rest must parse and lie in 1..65535, so "h:0", "h:70000" and "h:80x" are rejected.
  if (ec != std::errc() || p != akhir || port == 0 || port > 65535) {
    return gagal(susunTeks("alamat %q tidak valid", alamat));
  }
  return KoneksiTcp::hubungi(alamat.substr(0, titik), static_cast<std::uint16_t>(port), batas);
}

}  // namespace

Hasil<void> jalankanPembantuLayar(AgenTuan& agen, const MulaiLayar& mulai) {
  const PengaturanTuan& atur = agen.pengaturan();
  if (kv_izin_layar() == 0) return gagal(teksPlatform().izinLayarBelum);
  FungsiLayananLayar layani = atur.layanan;
  if (!layani) {
    layani = [](std::shared_ptr<Koneksi> link, const std::string& kunci, const std::string& opsi) {
      return layarLayani(std::move(link), kunci, opsi);
    };
  }
  agen.mulaiTugas([alamat = mulai.alamat, kunci = mulai.kunci, opsi = mulai.opsi,
                   batas = atur.batasHubungLayar,
                   layani = std::move(layani)](std::stop_token henti) {
    auto conn = hubungiAlamat(alamat, batas);
    if (!conn) {
      catatf("pembantu layar: %v", conn.error().teks);
      return;
    }
    std::stop_callback tutup(henti, [c = *conn] { c->tutup(); });
    Hasil<void> akhir;
    try {
      akhir = layani(*conn, kunci, opsi);
    } catch (const std::exception& e) {
      akhir = gagal(e.what());
    }
    if (!akhir) catatf("pembantu layar: %v", akhir.error().teks);
    (*conn)->tutup();
  });
  return {};
}

}  // namespace kavra

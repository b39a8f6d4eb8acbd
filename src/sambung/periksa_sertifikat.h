#pragma once
// The relay's certificate check and the TLS client settings that install it. The check is the
// whole verification: the system's roots first, then the fallback roots, with the host name
// matched in both steps.
#include <string>
#include <string_view>

#include "jaringan/koneksi_tls.h"
#include "sambung/pengaturan_sambung.h"

namespace kavra {

// Verifies the presented chain (DER, leaf first, then intermediates) for `namaServer` (a DNS
// name or an IP literal). Errors: "relay tidak mengirim sertifikat" for an empty chain, the first
// parse error, or the error of the system-roots step when the fallback step fails as well.
Hasil<void> periksaSertifikat(const RantaiDer& rantai, const std::string& namaServer,
                              std::string_view akarCadanganPem);

// TLS client settings for `namaServer`: SNI and the check above with the fallback roots of `p`.
AturanTls konfigurasiTLS(const std::string& namaServer, const PengaturanSambung& p = {});

}  // namespace kavra

/*
 * Turns a group secret file into a 32-byte pre-shared key and sets up OpenSSL contexts so relays
 * authenticate each other by TLS 1.3 PSK instead of certificates. bacaRahasiaSimpul reads and
 * trims the file, checks its length and derives the key as HMAC-SHA256 of a fixed label under the
 * secret, wiping the plain copies. pasangTlsSimpul stores a pointer to that key in a per-context
 * ex-data slot and registers the client or server PSK callback. During each handshake the
 * callbacks find the key again through the connection's context.
 */
#include "relay/tls_simpul.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/ssl.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "dasar/format.h"
#include "dasar/teks.h"

namespace kavra {
namespace {

// PSK identity the dialling end sends and the accepting end requires byte for byte.
constexpr const char* kIdentitas = "kavra-relay";
constexpr std::string_view kLabel = "kavra-relay tautan antar-relay";
// Minimum length, in bytes, of the trimmed secret; shorter secrets are refused before any key is
// derived.
constexpr std::size_t kRahasiaMin = 16;

// The key's slot in the context; the first slot (app data) belongs to asio's context wrapper.
int indeksKunci() {
  // Allocated once and shared by every context; a negative index means allocation failed, which
  // pasangTlsSimpul checks.
  static const int i = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return i;
}

// Null when no key has been stored on the connection's context; both callbacks then return 0.
const KunciSimpul* kunciDari(SSL* ssl) {
  return static_cast<const KunciSimpul*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), indeksKunci()));
}

unsigned int pskKlien(SSL* ssl, const char*, char* identitas, unsigned int maksIdentitas,
                      unsigned char* psk, unsigned int maksPsk) {
  const KunciSimpul* k = kunciDari(ssl);
  // Returning 0 gives OpenSSL no PSK, so the handshake fails; the identity is copied with its
  // terminator, so it needs strlen + 1 bytes of room.
  if (!k || std::strlen(kIdentitas) + 1 > maksIdentitas || k->size() > maksPsk) return 0;
  std::memcpy(identitas, kIdentitas, std::strlen(kIdentitas) + 1);
  std::memcpy(psk, k->data(), k->size());
  return static_cast<unsigned int>(k->size());
}

unsigned int pskServer(SSL* ssl, const char* identitas, unsigned char* psk, unsigned int maksPsk) {
  const KunciSimpul* k = kunciDari(ssl);
  // Any other identity, or none, yields no key, and the handshake fails.
  if (!k || !identitas || std::strcmp(identitas, kIdentitas) != 0 || k->size() > maksPsk) return 0;
  std::memcpy(psk, k->data(), k->size());
  return static_cast<unsigned int>(k->size());
}

}  // namespace

Hasil<KunciSimpul> bacaRahasiaSimpul(const std::string& berkas) {
  std::ifstream f(berkas, std::ios::binary);
  if (!f) return gagal(susunTeks("rahasia antar-relay %q tidak bisa dibaca", berkas));
  std::string isi((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string rahasia(rapikan(isi));
  // Wipes the raw file contents once the trimmed copy exists.
  std::fill(isi.begin(), isi.end(), '\0');
  if (rahasia.size() < kRahasiaMin) {
    return gagal(susunTeks("rahasia antar-relay %q kurang dari %d byte", berkas, kRahasiaMin));
  }
  KunciSimpul k{};
  unsigned int n = 0;
  // The secret is the HMAC key and the label is the message; n receives the output length, 32 for
  // SHA-256.
  HMAC(EVP_sha256(), rahasia.data(), static_cast<int>(rahasia.size()),
       reinterpret_cast<const unsigned char*>(kLabel.data()), kLabel.size(), k.data(), &n);
  std::fill(rahasia.begin(), rahasia.end(), '\0');
  if (n != k.size()) return gagal("rahasia antar-relay: HMAC gagal");
  return k;
}

Hasil<void> pasangTlsSimpul(asio::ssl::context& ctx, const KunciSimpul& kunci, bool server) {
  SSL_CTX* c = ctx.native_handle();
  if (SSL_CTX_set_min_proto_version(c, TLS1_3_VERSION) != 1 ||
      SSL_CTX_set_ciphersuites(c, "TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256") != 1) {
    return gagal("TLS antar-relay tidak bisa disiapkan");
  }
  // Turns off renegotiation and session tickets, so a new session's handshake always goes through
  // the PSK callbacks.
  SSL_CTX_set_options(c, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET);
  if (indeksKunci() < 0 ||
      SSL_CTX_set_ex_data(c, indeksKunci(), const_cast<KunciSimpul*>(&kunci)) != 1) {
    return gagal("TLS antar-relay tidak bisa disiapkan");
  }
  if (server) {
    // The server also issues zero TLS 1.3 tickets.
    SSL_CTX_set_num_tickets(c, 0);
    SSL_CTX_set_psk_server_callback(c, pskServer);
  } else {
    // The client does not verify the certificate; the PSK is what authenticates the peer.
    SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_psk_client_callback(c, pskKlien);
  }
  return {};
}

}  // namespace kavra

#!/usr/bin/env bash
# Checks the packaging of a configured and built tree: each install component puts exactly its
# files in place, the relay's maintainer scripts parse, the CPack configuration makes the two
# packages with dependencies from the shared libraries, and the relay package's service starts
# (scripts/uji-layanan-relay.sh).
# Usage: scripts/periksa-paket.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gagal() { echo "periksa-paket: $*" >&2; exit 1; }

pasang() {  # component -> sorted file list under $tmp/$1
  DESTDIR="$tmp/$1" cmake --install "$build" --component "$1" --prefix /usr >/dev/null
  (cd "$tmp/$1" && find . -type f | sort)
}
harap_program="./usr/bin/vevize-kavra
./usr/share/applications/vevize-kavra.desktop
./usr/share/doc/vevize-kavra/README.md
./usr/share/icons/hicolor/scalable/apps/vevize-kavra.svg"
harap_relay="./etc/default/kavra-relay
./usr/bin/kavra-relay
./usr/lib/systemd/system/kavra-relay.service
./usr/share/doc/kavra-relay/README.md"
[ "$(pasang program)" = "$harap_program" ] || gagal "program component: $(pasang program)"
[ "$(pasang relay)" = "$harap_relay" ] || gagal "relay component: $(pasang relay)"
[ -x "$tmp/relay/usr/bin/kavra-relay" ] || gagal "kavra-relay is not executable"
# The help is read whole first: grep -q stops at its first match, and the relay's later writes
# to the closed pipe would fail the pipeline.
bantuan=$("$tmp/relay/usr/bin/kavra-relay" --help) || gagal "kavra-relay --help"
grep -q -- "--data" <<<"$bantuan" || gagal "kavra-relay --help"

# The unit starts what the package installs, as the user postinst creates, with the settings file.
unit="$tmp/relay/usr/lib/systemd/system/kavra-relay.service"
grep -qx 'ExecStart=/usr/bin/kavra-relay' "$unit" || gagal "unit ExecStart"
grep -qx 'User=kavra-relay' "$unit" || gagal "unit User"
grep -qx 'EnvironmentFile=-/etc/default/kavra-relay' "$unit" || gagal "unit EnvironmentFile"
grep -q 'adduser --system .*kavra-relay' "$src/relay/paket/postinst" || gagal "postinst user"
for s in postinst prerm postrm; do sh -n "$src/relay/paket/$s" || gagal "$s does not parse"; done
grep -qx '/etc/default/kavra-relay' "$src/relay/paket/conffiles" || gagal "conffiles"
# Every variable of the settings file is one the relay reads.
for v in $(grep -o '^#\?KAVRA_RELAY_[A-Z_]*' "$tmp/relay/etc/default/kavra-relay" | tr -d '#'); do
  opsi=$(echo "${v#KAVRA_RELAY_}" | tr 'A-Z_' 'a-z-')
  grep -q -- "--$opsi " <<<"$bantuan" || gagal "unknown setting $v"
done

cfg="$build/CPackConfig.cmake"
for want in 'CPACK_GENERATOR "DEB"' 'CPACK_DEB_COMPONENT_INSTALL "ON"' \
  'CPACK_DEBIAN_PACKAGE_SHLIBDEPS "ON"' 'CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "vevize-kavra"' \
  'CPACK_DEBIAN_RELAY_PACKAGE_NAME "kavra-relay"' 'CPACK_PACKAGING_INSTALL_PREFIX "/usr"'; do
  grep -qF "set($want)" "$cfg" || gagal "CPack: $want missing"
done
# The relay package installs a service that starts: unpacked and started as its unit says.
"$src/scripts/uji-layanan-relay.sh" "$build"
echo "periksa-paket: ok"

#!/usr/bin/env bash
# Builds the kavra-relay package from a built tree, unpacks it into a temporary root and starts
# the relay the way its systemd unit does: the unit's Environment= lines, then the package's
# /etc/default file (pointed at a temporary data folder and free ports), then the unit's
# ExecStart= command. A host registers through it and the metrics listener must count it. The
# unit is checked with systemd-analyze when that tool is present, and postinst is run twice
# against stand-in user tools to show it creates the system user once.
# Usage: scripts/uji-layanan-relay.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
pid=""
selesai() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap selesai EXIT
gagal() {
  echo "uji-layanan-relay: $*" >&2
  [ -f "$tmp/relay.log" ] && sed 's/^/  relay: /' "$tmp/relay.log" >&2
  exit 1
}

# The package, as the README's script makes it, but only the relay component.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/deb" \
  -D CPACK_COMPONENTS_ALL=relay >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log" >&2
  gagal "cpack failed"
}
deb=$(ls "$tmp"/deb/kavra-relay_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || gagal "no kavra-relay package in $tmp/deb"
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$tmp/control"
unit="$root/lib/systemd/system/kavra-relay.service"
[ -f "$unit" ] || unit="$root/usr/lib/systemd/system/kavra-relay.service"
[ -f "$unit" ] || gagal "the package has no kavra-relay.service"

if command -v systemd-analyze >/dev/null; then
  # The unit names /usr/bin/kavra-relay, which exists only in the unpacked root; the targets it
  # hangs on come from the host system. Warnings (an unknown key, say) fail too.
  for t in /lib/systemd/system/*.target; do cp -n "$t" "$(dirname "$unit")/" 2>/dev/null || true; done
  if ! systemd-analyze verify --root="$root" "$unit" >"$tmp/verify.log" 2>&1 ||
    [ -s "$tmp/verify.log" ]; then
    cat "$tmp/verify.log" >&2
    gagal "systemd-analyze verify rejects the unit"
  fi
else
  echo "uji-layanan-relay: systemd-analyze not found, unit check skipped"
fi

# The environment the service manager would give the relay.
declare -a lingkungan=()
while IFS= read -r baris; do
  lingkungan+=("${baris#Environment=}")
done < <(grep '^Environment=' "$unit")
data="$tmp/data"
while IFS= read -r baris || [ -n "$baris" ]; do
  case "$baris" in '' | \#*) continue ;; esac
  nama=${baris%%=*}
  nilai=${baris#*=}
  case "$nama" in
    KAVRA_RELAY_DATA) nilai=$data ;;
    KAVRA_RELAY_TCP) nilai=127.0.0.1:0 ;;
  esac
  lingkungan+=("$nama=$nilai")
done <"$root/etc/default/kavra-relay"
# The metrics listener is off by default; this start turns it on as a self-hoster would.
grep -q '^#KAVRA_RELAY_METRICS=' "$root/etc/default/kavra-relay" || gagal "no metrics setting"
lingkungan+=("KAVRA_RELAY_METRICS=127.0.0.1:0" "KAVRA_RELAY_STATS=0")

perintah=$(grep '^ExecStart=' "$unit" | head -n 1)
perintah=${perintah#ExecStart=}
read -r -a argv <<<"$perintah"
[ -x "$root${argv[0]}" ] || gagal "ExecStart ${argv[0]} is not in the package"
env -i PATH=/usr/bin:/bin "${lingkungan[@]}" "$root${argv[0]}" "${argv[@]:1}" \
  2>"$tmp/relay.log" &
pid=$!

port=""
pmetrik=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*mendengar tcp di 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$tmp/relay.log")
  pmetrik=$(sed -n 's/.*melayani metrik di 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$tmp/relay.log")
  [ -n "$port" ] && [ -n "$pmetrik" ] && break
  kill -0 "$pid" 2>/dev/null || gagal "the relay ended at start"
  sleep 0.1
done
[ -n "$port" ] && [ -n "$pmetrik" ] || gagal "the relay did not report its listeners"

# A host greets over plain TCP: a 5-byte prefix (length, kind 0 for JSON) and the JSON record.
json='{"jenis":"halo_tamu","toko":"KAVR!0123456789abcdef0123","fitur":["remote","kavr"],'
json+='"pesan":"{\"kode_lama\":\"\",\"komputer\":\"paket\",\"os\":\"Linux\"}"}'
n=${#json}
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf "\\x$(printf %02x $((n >> 24 & 255)))\\x$(printf %02x $((n >> 16 & 255)))"\
"\\x$(printf %02x $((n >> 8 & 255)))\\x$(printf %02x $((n & 255)))\\x00%s" "$json" >&3
prefix=$(timeout 5 head -c 5 <&3 | od -An -tu1) || gagal "no answer to the greeting"
read -r b0 b1 b2 b3 jenis <<<"$prefix"
[ "${jenis:-x}" = 0 ] || gagal "the answer is not a JSON frame: $prefix"
jawab=$(timeout 5 head -c $(((b0 << 24) | (b1 << 16) | (b2 << 8) | b3)) <&3)
echo "$jawab" | grep -q '"jenis":"siap"' || gagal "no siap for the host: $jawab"
echo "$jawab" | grep -Eq 'kode[^0-9]*[0-9]{6}' || gagal "no code for the host: $jawab"

metrik=$(curl -sf --max-time 5 "http://127.0.0.1:$pmetrik/metrics") || gagal "metrics do not answer"
echo "$metrik" | grep -qx 'kavra_relay_hosts 1' || gagal "metrics do not count the host"
exec 3>&-

kill -TERM "$pid"
wait "$pid" || gagal "the relay did not stop cleanly on SIGTERM"
pid=""
[ -f "$data/kode.sqlite3" ] || gagal "no code database in the data folder"

# postinst creates the system user once: run it twice with stand-ins for the user tools that
# record what would have been done, so the real system is never touched.
palsu="$tmp/palsu"
mkdir -p "$palsu"
cat >"$palsu/getent" <<EOF
#!/bin/sh
[ "\$1" = passwd ] && grep -q "^\$2\$" "$tmp/pengguna" 2>/dev/null
EOF
cat >"$palsu/adduser" <<EOF
#!/bin/sh
echo "\$*" >>"$tmp/adduser.log"
for a; do nama=\$a; done
echo "\$nama" >>"$tmp/pengguna"
EOF
printf '#!/bin/sh\nexit 0\n' >"$palsu/systemctl"
chmod +x "$palsu"/*
sh -n "$tmp/control/postinst" || gagal "postinst does not parse"
for _ in 1 2; do
  PATH="$palsu:$PATH" sh "$tmp/control/postinst" configure || gagal "postinst failed"
done
[ "$(wc -l <"$tmp/adduser.log")" -eq 1 ] || gagal "postinst added the user $(wc -l <"$tmp/adduser.log") times"
grep -q -- '--system' "$tmp/adduser.log" || gagal "the user is not a system user"
grep -qx 'kavra-relay' "$tmp/pengguna" || gagal "postinst added another user: $(cat "$tmp/pengguna")"
echo "uji-layanan-relay: ok"

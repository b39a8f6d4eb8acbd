#!/usr/bin/env bash
# Builds the two Debian packages, vevize-kavra and kavra-relay, from one Release build and shows
# their control data. Usage: scripts/buat-paket.sh [BUILD_FOLDER]   (default build-paket)
# The .deb files land in BUILD_FOLDER/paket/.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-paket}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRA_UJI=OFF -DKAVRA_BENCH=OFF
cmake --build "$dir" -j "$(nproc)" --target vevize-kavra kavra-relay
(cd "$dir" && cpack -G DEB)
for deb in "$dir"/paket/*.deb; do
  echo "== $deb"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
done

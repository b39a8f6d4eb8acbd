#!/usr/bin/env bash
# Builds and starts vevize-kavra. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/pasang-paket.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRA_UJI=OFF -DKAVRA_BENCH=OFF >/dev/null
cmake --build build --target vevize-kavra
exec ./build/src/app/vevize-kavra "$@"

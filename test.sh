#!/usr/bin/env bash
# Checks formatting, then builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test; the fuzz targets (clang, libFuzzer) run for a short smoke time first. Ends with
# CTest's summary line. Both trees compile through ccache and link with lld when installed
# (scripts/paket.txt lists both); the test tree uses precompiled headers.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/pasang-paket.sh
jobs=$(nproc)

# Formatting first: a difference from clang-format fails the run before anything is built.
./scripts/periksa-format.sh

# Fuzz smoke runs, as many at once as there are cores (each fuzz target is single-threaded).
# The fuzz tree builds only the libraries the fuzz targets link.
fuzz_smoke() {
  local f=$1 name corpus
  name=$(basename "$f")
  corpus="tests/fuzz/korpus/${name#fuzz_}"
  mkdir -p "build-fuzz/korpus/$name"
  local args=("build-fuzz/korpus/$name")
  [ -d "$corpus" ] && args+=("$corpus")
  echo "fuzz smoke: $name"
  "$f" -max_total_time="${KAVRA_FUZZ_DETIK:-15}" -rss_limit_mb=2048 -print_final_stats=0 \
    "${args[@]}" > "build-fuzz/$name.log" 2>&1 || { tail -50 "build-fuzz/$name.log"; return 1; }
}
if [ "${KAVRA_TANPA_FUZZ:-}" != "1" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKAVRA_FUZZ=ON -DKAVRA_WERROR=ON >/dev/null
  cmake --build build-fuzz -j "$jobs"
  gagal=0
  for f in build-fuzz/tests/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || gagal=1; done
    fuzz_smoke "$f" &
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || gagal=1; done
  [ "$gagal" = 0 ] || exit 1
fi

# Unit, integration and system tests under the sanitizers.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVRA_SANITASI=ON -DKAVRA_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

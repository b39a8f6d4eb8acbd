#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it (.clang-format at the
# root). With --betulkan it rewrites the files in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$fmt" ]; then
  echo "clang-format is not installed (scripts/paket.txt lists it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t berkas < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t berkas < <(find src relay tests bench -name '*.cpp' -o -name '*.h' 2>/dev/null)
fi
if [ "${1:-}" = "--betulkan" ]; then
  "$fmt" -i "${berkas[@]}"
  exit 0
fi
if ! "$fmt" --dry-run -Werror "${berkas[@]}"; then
  echo "Formatting differs: run scripts/periksa-format.sh --betulkan" >&2
  exit 1
fi
echo "format: ${#berkas[@]} files as clang-format writes them"

#!/usr/bin/env bash
# Builds and starts vevize-kavra: its main window opens on the desktop (X11 or Wayland).
# Arguments are passed to the program.
#
# Unless REMOTE_KAVRA_RELAY names a relay already, a local kavra-relay is started on loopback
# (port KAVRA_RELAY_PORT, default 47100) and the program is pointed at it. A second ./run.sh on
# the same machine finds that relay running and uses it too, so one can host and one can view.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/pasang-paket.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRA_UJI=OFF -DKAVRA_BENCH=OFF >/dev/null
cmake --build build --target vevize-kavra kavra-relay

relay_pid=""
if [ -z "${REMOTE_KAVRA_RELAY:-}" ]; then
  port="${KAVRA_RELAY_PORT:-47100}"
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    ./build/relay/kavra-relay --tcp "127.0.0.1:$port" &
    relay_pid=$!
    trap '[ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null; wait "$relay_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 1 50); do
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
      sleep 0.1
    done
  fi
  export REMOTE_KAVRA_RELAY="tcp://127.0.0.1:$port"
  echo "relay: $REMOTE_KAVRA_RELAY"
fi
# With a display the main window shows this computer's code. Without one the program runs as a
# host without windows and its code is only in the log ("tuan: tersambung, kode ..."): follow it
# on the terminal then.
data="${REMOTE_KAVRA_DATA:-}"
[ -z "$data" ] && [ -n "${HOME:-}" ] && data="$HOME/.remote-kavra"
tail_pid=""
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] && [ -n "$data" ] && [ -t 1 ]; then
  mkdir -p "$data"
  tail -n 0 -F "$data/remote-kavra.log" 2>/dev/null &
  tail_pid=$!
fi
status=0
./build/src/app/vevize-kavra "$@" || status=$?
[ -n "$tail_pid" ] && kill "$tail_pid" 2>/dev/null
exit $status

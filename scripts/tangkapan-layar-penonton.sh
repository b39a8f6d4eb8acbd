#!/usr/bin/env bash
# Takes the screenshots of a viewer window into docs/, from a real session between two programs
# on private Xvfb servers with a local relay: ./scripts/tangkapan-layar-penonton.sh
# (KAVRA_BUILD names an existing build folder to use instead of build/).
#
#   layar-hidup.png     display A (two terminals) in the viewer window on display B
#   layar-mutu.png      the same with the quality menu open
#   layar-selesai.png   the host's user disconnected: the reason on a band, only "Tutup" left
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bangun=${KAVRA_BUILD:-build}
if [ -z "${KAVRA_BUILD:-}" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRA_UJI=OFF \
    -DKAVRA_BENCH=OFF >/dev/null
fi
cmake --build "$bangun" --target vevize-kavra kavra-relay >/dev/null
program=$root/$bangun/src/app/vevize-kavra
relay_program=$root/$bangun/relay/kavra-relay
keluar=$root/docs
mkdir -p "$keluar"
kerja=$(mktemp -d)
pids=()
selesai() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$kerja"
}
trap selesai EXIT

# A private X server of size $2; its display name goes into the variable named $1.
xvfb() {
  local f=$kerja/xvfb-$1
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp -noreset 3>"$f" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$f" ] && break; sleep 0.05; done
  printf -v "$1" ':%s' "$(cat "$f")"
}
# Waits until the command succeeds (up to 20 s).
tunggu() {
  for _ in $(seq 1 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "timed out: $*" >&2
  return 1
}
# Starts the program on display $1 with data folder $2 and relay $3 (more NAME=value after).
mulai() {
  local tampilan=$1 data=$2 relay=$3
  shift 3
  mkdir -p "$data"
  env DISPLAY="$tampilan" QT_QPA_PLATFORM=xcb REMOTE_KAVRA_DATA="$data" \
    REMOTE_KAVRA_RELAY="$relay" "$@" "$program" >"$data/out.txt" 2>&1 &
  pids+=($!)
}
jendela() { DISPLAY=$1 xdotool search --onlyvisible --name "$2" | head -1; }
# Saves the viewer window of display B as docs/$1, the pointer at ($2, $3) inside it.
tangkap() {
  local id
  id=$(jendela "$B" ' — Vevize Kavra$')
  eval "$(DISPLAY=$B xdotool getwindowgeometry --shell "$id")"
  DISPLAY=$B import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$keluar/$1"
  echo "docs/$1"
}
port_bebas() {
  local p
  for p in $(seq 47400 47499); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}

xvfb A 1280x720x24
xvfb B 1440x900x24
DISPLAY=$A xsetroot -solid '#3B5B82'
DISPLAY=$B xsetroot -solid '#5B6B82'
DISPLAY=$A xterm -T kiri -geometry 70x30+40+60 -bg '#FDF6E3' -fg '#073642' \
  -e sh -c 'ls -l /usr/share | head -40; exec sh' >/dev/null 2>&1 &
pids+=($!)
DISPLAY=$A xterm -T kanan -geometry 60x16+720+40 -bg '#002B36' -fg '#93A1A1' \
  -e sh -c 'cat /etc/os-release; echo; seq 1 6; exec sh' >/dev/null 2>&1 &
pids+=($!)

port=$(port_bebas)
"$relay_program" --tcp "127.0.0.1:$port" >"$kerja/relay.log" 2>&1 &
pids+=($!)
tunggu bash -c "exec 3<>/dev/tcp/127.0.0.1/$port"
mulai "$A" "$kerja/tuan" "tcp://127.0.0.1:$port" REMOTE_KAVRA_UJI_IZIN=1
tunggu grep -q 'tersambung, kode' "$kerja/tuan/remote-kavra.log"
kode=$(grep -o 'tersambung, kode [0-9]*' "$kerja/tuan/remote-kavra.log" | tail -1 | awk '{print $3}')

# The viewer asks for display A; the test-mode grant allows it.
mulai "$B" "$kerja/penonton" "tcp://127.0.0.1:$port" REMOTE_KAVRA_UJI_HUBUNG="$kode"
tunggu jendela "$B" ' — Vevize Kavra$'
tunggu grep -q 'dimulai oleh' "$kerja/tuan/remote-kavra.log"
# The host's main window to the lower right, where it hides the least.
utama=$(jendela "$A" '^Vevize Kavra$')
DISPLAY=$A xdotool windowmove "$utama" 590 300
sleep 5
id=$(jendela "$B" ' — Vevize Kavra$')
eval "$(DISPLAY=$B xdotool getwindowgeometry --shell "$id")"
DISPLAY=$B xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 20))
sleep 1
tangkap layar-hidup.png

# The quality menu: its button ends 306 points left of the right edge.
DISPLAY=$B xdotool mousemove $((X + WIDTH - 306 - 40)) $((Y + 22)) click 1
sleep 1
tangkap layar-mutu.png
DISPLAY=$B xdotool key Escape

# The host's user disconnects from the main window ("Putuskan" at (175, 233) of its view).
eval "$(DISPLAY=$A xdotool getwindowgeometry --shell "$utama")"
DISPLAY=$A xdotool mousemove $((X + 175)) $((Y + HEIGHT - 392 + 233)) click 1
tunggu grep -q 'selesai: Diputus' "$kerja/tuan/remote-kavra.log"
sleep 2
tangkap layar-selesai.png

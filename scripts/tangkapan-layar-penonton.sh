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
. scripts/bantu-tangkapan.sh
jendela() { DISPLAY=$1 xdotool search --onlyvisible --name "$2" | head -1; }
# Saves the viewer window of display B as docs/$1, the pointer at ($2, $3) inside it.
tangkap() {
  local id
  id=$(jendela "$B" ' — Vevize Kavra$')
  eval "$(DISPLAY=$B xdotool getwindowgeometry --shell "$id")"
  DISPLAY=$B import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$keluar/$1"
  echo "docs/$1"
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

port=$(port_bebas 47400)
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

#!/usr/bin/env bash
# Takes the screenshots of the main window in each state into docs/, on private Xvfb servers with
# a local relay, so anyone can make them again: ./scripts/tangkapan-layar.sh
# (KAVRA_BUILD names an existing build folder to use instead of build/).
#
#   utama-gagal.png        the relay cannot be reached (red dot, retry notice)
#   utama-menyambung.png   connecting to the relay (amber dot, no code yet)
#   utama-kode.png         registered: this computer's code, ready to be shared
#   utama-salah.png        a partner code that is not six digits (red message)
#   utama-permintaan.png   someone asks to control this computer (Izinkan / Tolak, countdown,
#                          the check string beside the name)
#   utama-menunggu.png     the other side: connected, waiting for the partner's answer
#   layar-menunggu.png     its viewer window meanwhile, with the same check string
#   utama-diremote.png     being controlled, with "Putuskan"
#   utama-kunci-berubah.png  the same partner asks again with a new key: the warning
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/bantu-tangkapan.sh
jendela_utama() { DISPLAY=$1 xdotool search --onlyvisible --name '^Vevize Kavra$' | head -1; }
# Saves the main window of display $1 as docs/$2, raised above the others, pointer away.
tangkap() {
  local id geo
  id=$(jendela_utama "$1")
  DISPLAY=$1 xdotool windowraise "$id" mousemove 0 0
  sleep 0.4
  eval "$(DISPLAY=$1 xdotool getwindowgeometry --shell "$id")"
  DISPLAY=$1 import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$keluar/$2"
  echo "docs/$2"
}
# Clicks the main view's point ($2, $3) on display $1 (the view sits under the menu bar).
klik() {
  local id
  id=$(jendela_utama "$1")
  eval "$(DISPLAY=$1 xdotool getwindowgeometry --shell "$id")"
  DISPLAY=$1 xdotool mousemove $((X + $2)) $((Y + HEIGHT - 392 + $3)) click 1 mousemove 0 0
}

xvfb A 1024x700x24
xvfb B 1024x700x24
DISPLAY=$A xsetroot -solid '#5B6B82'
DISPLAY=$B xsetroot -solid '#5B6B82'

# No relay at all: the failure with its retry notice.
mulai "$A" "$kerja/gagal" tcp://127.0.0.1:1
tunggu jendela_utama "$A"
sleep 2
tangkap "$A" utama-gagal.png
kill "$p"; wait "$p" 2>/dev/null || true

# A relay that accepts connections but does not answer yet (stopped): connecting.
port=$(port_bebas 47300)
"$relay_program" --tcp "127.0.0.1:$port" >"$kerja/relay.log" 2>&1 &
relay=$!
pids+=($relay)
tunggu bash -c "exec 3<>/dev/tcp/127.0.0.1/$port"
kill -STOP "$relay"
mulai "$A" "$kerja/tuan" "tcp://127.0.0.1:$port"
tunggu jendela_utama "$A"
sleep 1.5
tangkap "$A" utama-menyambung.png
kill -CONT "$relay"

# Registered: the code.
tunggu grep -q 'tersambung, kode' "$kerja/tuan/remote-kavra.log"
kode=$(grep -o 'tersambung, kode [0-9]*' "$kerja/tuan/remote-kavra.log" | tail -1 | awk '{print $3}')
sleep 1.2
tangkap "$A" utama-kode.png

# A partner code of five digits: the red message under "Hubungkan".
klik "$A" 505 182
DISPLAY=$A xdotool type --delay 30 '12345'
DISPLAY=$A xdotool key Return
sleep 0.5
tangkap "$A" utama-salah.png
klik "$A" 505 182
DISPLAY=$A xdotool key ctrl+a BackSpace

# A second program on display B asks for this computer.
mulai "$B" "$kerja/penonton" "tcp://127.0.0.1:$port" \
  REMOTE_KAVRA_UJI_HUBUNG="${kode:0:3} ${kode:3}"
tunggu bash -c "DISPLAY=$B xdotool search --onlyvisible --name ' — Vevize Kavra' | grep -q ."
sleep 3.2
tangkap "$A" utama-permintaan.png
tangkap "$B" utama-menunggu.png
penonton=$(DISPLAY=$B xdotool search --onlyvisible --name ' — Vevize Kavra' | head -1)
DISPLAY=$B xdotool windowraise "$penonton" mousemove 0 0
sleep 0.6
eval "$(DISPLAY=$B xdotool getwindowgeometry --shell "$penonton")"
DISPLAY=$B import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$keluar/layar-menunggu.png"
echo docs/layar-menunggu.png

# Allowed: being controlled.
klik "$A" 106 233
tunggu grep -q 'dimulai oleh' "$kerja/tuan/remote-kavra.log"
sleep 1.5
tangkap "$A" utama-diremote.png
klik "$A" 175 233
tunggu grep -q 'selesai: Diputus' "$kerja/tuan/remote-kavra.log"

# The viewer's program is installed anew (a new identity key) and asks again: this computer
# knows it by its application ID, so the prompt warns that its key changed.
kill "$p"
wait "$p" 2>/dev/null || true
rm -f "$kerja/penonton/kunci-identitas.txt"
mulai "$B" "$kerja/penonton" "tcp://127.0.0.1:$port" \
  REMOTE_KAVRA_UJI_HUBUNG="${kode:0:3} ${kode:3}"
tunggu grep -q 'peringatan: kunci' "$kerja/tuan/remote-kavra.log"
sleep 1.5
tangkap "$A" utama-kunci-berubah.png

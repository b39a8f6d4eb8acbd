# Shared by the screenshot scripts (sourced, not run): builds the two programs, and gives private
# Xvfb servers, waiting, starting the program and a free port. Sets program, relay_program,
# keluar (docs/) and kerja (a temporary folder removed at exit with every process started).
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
  for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$kerja"
}
trap selesai EXIT

# A private X server of size $2 that keeps its state between clients; its display name goes
# into the variable named $1.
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
# Starts the program on display $1 with data folder $2 and relay $3 (more NAME=value after);
# its process id goes into $p.
mulai() {
  local tampilan=$1 data=$2 relay=$3
  shift 3
  mkdir -p "$data"
  env DISPLAY="$tampilan" QT_QPA_PLATFORM=xcb REMOTE_KAVRA_DATA="$data" \
    REMOTE_KAVRA_RELAY="$relay" "$@" "$program" >"$data/out.txt" 2>&1 &
  p=$!
  pids+=($p)
}
# A free TCP port on loopback from $1 on (100 tried).
port_bebas() {
  local p
  for p in $(seq "$1" $(($1 + 99))); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}

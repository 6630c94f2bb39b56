#!/usr/bin/env bash
# Builds Trellis and runs it against the colour-server emulator on this computer.
#
# The emulator serves data/sample-server.xml on 127.0.0.1:50205 (the local "Corvo Harbour" port) with
# its root folder in ./run/root; the debug log goes to ./run/data. Trellis starts as identity 0 and logs
# into it at once. The emulator stops when Trellis ends.
#
# Without a display, Trellis runs in a private X server: the script saves a screenshot of the main
# window after the login to ./run/trellis-main-window.png, closes Trellis and ends by itself.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh

# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$here/scripts/lib.sh"

echo "run.sh: building (build/)" >&2
quiet cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
quiet cmake --build build -j"$(nproc)" --target Trellis trellis_comgui trellis_orv_standin trellis-emulator
bin=$here/build/bin

run=$here/run
mkdir -p "$run/root/System/Folders/PaperProfiles" "$run/data/KOV/KOV Harbour/Log/Temp"
# The program looks for its icon in the folder it is started from.
cp -f src/app/Icon_Trellis.ico "$run/"

if ! getent ahostsv4 localhost | grep -q '^127\.0\.0\.1 '; then
  echo "run.sh: \"localhost\" does not resolve to 127.0.0.1 here; Trellis would not find the emulator" >&2
  exit 1
fi
if (exec 3<>/dev/tcp/127.0.0.1/50205) 2>/dev/null; then
  echo "run.sh: something already listens on 127.0.0.1:50205; stop it first" >&2
  exit 1
fi

emulator_pid=
xvfb_pid=
wm_pid=
trellis_pid=
cleanup() {
  for pid in $trellis_pid $emulator_pid $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $trellis_pid $emulator_pid $wm_pid $xvfb_pid; do
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$bin/trellis-emulator" --description "$here/data/sample-server.xml" --root "$run/root" \
  --bind 127.0.0.1 --port 50205 >"$run/emulator.out" 2>"$run/emulator.log" &
emulator_pid=$!
for _ in $(seq 1 100); do
  grep -q '^listening on' "$run/emulator.out" 2>/dev/null && break
  kill -0 "$emulator_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^listening on' "$run/emulator.out" 2>/dev/null; then
  echo "run.sh: the emulator did not start; its log:" >&2
  cat "$run/emulator.log" >&2
  exit 1
fi
echo "run.sh: emulator on 127.0.0.1:50205, root $run/root, log $run/emulator.log" >&2

export TRELLIS_DATA_DIR=$run/data

if [ -n "${DISPLAY:-}" ]; then
  echo "run.sh: starting Trellis; the emulator stops when you close it" >&2
  (cd "$run" && exec "$bin/Trellis") &
  trellis_pid=$!
  wait "$trellis_pid" || true
  trellis_pid=
  exit 0
fi

# No display: a private X server with a light window manager, which also lets the window be closed
# the way a user closes it. Nobody reads this screen, so the accessibility bridge stays off; with a
# real display it stays on for a screen reader.
export GDK_BACKEND=x11 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
exec 5< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$run/xvfb.log")
xvfb_pid=$!
read -r -t 10 display_number <&5 || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display_number
openbox >/dev/null 2>&1 &
wm_pid=$!

(cd "$run" && exec "$bin/Trellis") &
trellis_pid=$!

# The main window is shown only after the login; the other window that can carry the title is the
# error box of a failed login, a short one.
window=
for _ in $(seq 1 150); do
  kill -0 "$trellis_pid" 2>/dev/null || break
  for id in $(xdotool search --onlyvisible --name '^Trellis$' 2>/dev/null); do
    height=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk -F'[x ]' '/Geometry/ {print $NF}')
    if [ -n "$height" ] && [ "$height" -gt 200 ]; then window=$id; fi
  done
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  shot=$run/trellis-failed-start.png
  import -window root "$shot" 2>/dev/null || true
  echo "run.sh: the main window did not appear (see $shot and $run/data/KOV/KOV Harbour/Log/)" >&2
  exit 1
fi
sleep 1  # let the first paint finish
shot=$run/trellis-main-window.png
import -window "$window" "$shot"
echo "run.sh: screenshot of the main window after login: $shot" >&2

xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
for _ in $(seq 1 50); do
  kill -0 "$trellis_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$trellis_pid" 2>/dev/null; then
  kill "$trellis_pid" 2>/dev/null || true
fi
wait "$trellis_pid" 2>/dev/null || true
trellis_pid=
echo "run.sh: Trellis ended; stopping the emulator" >&2

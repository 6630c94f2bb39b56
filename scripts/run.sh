#!/usr/bin/env bash
# Builds Trellis and runs it against the colour-server emulator on this computer.
#
# The emulator serves data/sample-server.xml on 127.0.0.1:50205 (the local "Corvo Harbour" port) with
# its root folder in ./run/root; the debug log goes to ./run/data. Trellis starts as identity 0 and logs
# into it at once. The emulator stops when Trellis ends.
#
# Without a display, Trellis runs in a private X server: the script saves a screenshot of the main
# window after the login to ./run/trellis-main-window.png, closes Trellis and ends by itself.
#
# --dialog: the login dialog instead. The emulator listens on 127.0.0.2 (a remote server for Trellis,
# which counts only "localhost" and 127.0.0.1 as its own computer), a connections file of the run
# (./run/dialog/config) lists it as "second-server", and Trellis starts as identity 2 from a copy of
# its own in ./run/dialog/program. Both run in a network namespace with only its loopback (root), so
# the dialog's discovery broadcast stays inside. Pick "second-server" and press Connect. Without a
# display the script does that itself and saves ./run/trellis-login-dialog.png and the main window.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

mode=main
case "${1:-}" in
  "") ;;
  --dialog) mode=dialog ;;
  *)
    echo "usage: bash scripts/run.sh [--dialog]" >&2
    exit 2
    ;;
esac
if [ "$mode" = dialog ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "run.sh: --dialog runs Trellis in a network namespace of its own, which needs root" >&2
    exit 1
  fi
  case "${DISPLAY:-}" in
    "" | :*) ;;
    *)
      echo "run.sh: --dialog needs a local display (DISPLAY=:N); $DISPLAY is not reachable from the namespace" >&2
      exit 1
      ;;
  esac
fi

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
if [ "$mode" = main ] && (exec 3<>/dev/tcp/127.0.0.1/50205) 2>/dev/null; then
  echo "run.sh: something already listens on 127.0.0.1:50205; stop it first" >&2
  exit 1
fi

emulator_pid=
xvfb_pid=
wm_pid=
trellis_pid=
netns=
cleanup() {
  for pid in $trellis_pid $emulator_pid $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $trellis_pid $emulator_pid $wm_pid $xvfb_pid; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$netns" ]; then ip netns del "$netns" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# What the emulator and Trellis are started through: nothing, or the namespace (--dialog).
inside=()

address=127.0.0.1
program=$bin
if [ "$mode" = dialog ]; then
  netns=trellis-run-$$
  ip netns add "$netns"
  ip -n "$netns" link set lo up
  inside=(ip netns exec "$netns")
  address=127.0.0.2
  # The Identity file lies beside the program, so identity 2 gets a copy of its own.
  program=$run/dialog/program
  rm -rf "$run/dialog"
  copy_program "$bin" "$program" 2
  write_two_server_connections "$run/dialog/config/KOV/Preferences/Trellis Connections.xml" "Corvo Harbour"
  export XDG_CONFIG_HOME=$run/dialog/config
fi

"${inside[@]}" "$bin/trellis-emulator" --description "$here/data/sample-server.xml" --root "$run/root" \
  --bind "$address" --port 50205 >"$run/emulator.out" 2>"$run/emulator.log" &
emulator_pid=$!
if ! wait_listening "$run/emulator.out" "$emulator_pid"; then
  echo "run.sh: the emulator did not start; its log:" >&2
  cat "$run/emulator.log" >&2
  exit 1
fi
echo "run.sh: emulator on $address:50205, root $run/root, log $run/emulator.log" >&2

export TRELLIS_DATA_DIR=$run/data

if [ -n "${DISPLAY:-}" ]; then
  if [ "$mode" = dialog ]; then
    echo "run.sh: starting Trellis as identity 2: pick \"second-server\" and press Connect" >&2
  else
    echo "run.sh: starting Trellis; the emulator stops when you close it" >&2
  fi
  (cd "$run" && exec "${inside[@]}" "$program/Trellis") &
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

(cd "$run" && exec "${inside[@]}" "$program/Trellis") &
trellis_pid=$!

if [ "$mode" = dialog ]; then
  dialog=$(wait_window "Enter network IP address" 100 "$trellis_pid") || true
  if [ -z "$dialog" ]; then
    echo "run.sh: the login dialog did not appear" >&2
    exit 1
  fi
  sleep 1
  import -window "$dialog" "$run/trellis-login-dialog.png"
  echo "run.sh: screenshot of the login dialog: $run/trellis-login-dialog.png" >&2
  # The user's part: open the connection list, pick its second row, let the pick be heard, press
  # Connect (places as the dialog's layout puts them).
  for spot in "160 85" "160 126" "104 216"; do
    read -r x y <<<"$spot"
    click "$dialog" "$x" "$y" 0.8
  done
fi

# The main window is shown only after the login; the other window that can carry the title is the
# error box of a failed login, a short one.
window=$(wait_window Trellis 201 "$trellis_pid") || true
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

#!/usr/bin/env bash
# A keyboard-only user with a screen reader, from start to finish in the real program: the login
# dialog read over AT-SPI (where the focus starts, what Tab visits, the connection list's keys, items
# and value), a server picked and Connect pressed by keys, then the main window (first focus, a printer
# picked by keys, the Tab order) and a whole Install by keys, its files on the server. Then the dialog and the main window in Arabic and in Hebrew, each
# label right of its field on the screen. tests/app/at_keyboard.py does the reading.
#
# As in the login journey, the program and the emulator run in a network namespace of this test with
# only its loopback (root only; a run without root is skipped). The accessibility bridge is on, on a
# D-Bus session of this test whose sockets are files: an abstract socket would stay in this namespace.
set -u
bin=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
# shellcheck source=../../scripts/lib.sh
. "$source_dir/scripts/lib.sh"

if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
  echo "keyboard_journey: skipped, network namespaces need root and ip"
  exit 0
fi
if ! command -v dbus-run-session >/dev/null || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "keyboard_journey: skipped, dbus-run-session and python3-pyatspi are needed (scripts/setup.sh)"
  exit 0
fi

if [ -z "${TRELLIS_KEYBOARD_BUS:-}" ]; then
  bus_config=$(mktemp /tmp/trellis-keyboard-bus-XXXXXX.conf)
  cat >"$bus_config" <<'XML'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs />
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
XML
  TRELLIS_KEYBOARD_BUS=$bus_config dbus-run-session --config-file="$bus_config" -- bash "$0" "$@"
  status=$?
  rm -f "$bus_config"
  exit $status
fi

unset NO_AT_BRIDGE
work=$(mktemp -d /tmp/trellis-keyboard-journey-XXXXXX)
ns=trellis-keys-$$
pids=()
finish() {
  stop_started
  ip netns del "$ns" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "keyboard_journey: $*" >&2
  import -window root "$work/screen.png" 2>/dev/null && cp "$work/screen.png" /tmp/trellis-keyboard-journey-failure.png &&
    echo "keyboard_journey: screen at /tmp/trellis-keyboard-journey-failure.png" >&2
  [ -f "$work/trellis.err" ] && tail -5 "$work/trellis.err" >&2
  exit 1
}

ip netns add "$ns" || fail "cannot create the network namespace"
ip -n "$ns" link set lo up || fail "cannot bring up the namespace's loopback"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.7

# Waits for the program to end; sets status to its exit status.
wait_end() {
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    kill "$1"
    status="still running"
    return
  fi
  wait "$1"
  status=$?
}

# The text of an English one in a language's dictionary (itself when the file has none).
translation() {
  local value
  value=$(sed -n "s|.*Name=\"$2\" Value=\"\\([^\"]*\\)\".*|\\1|p" "$bin/Dictionary/KOV_Sandcastle_Harbour.strings$1")
  echo "${value:-$2}"
}

# start LOCALE ADDRESS: the emulator on ADDRESS, a user whose connections file lists this computer
# first and 127.0.0.2 as its second server, and the program with identity 2 in this locale; sets
# trellis and emulator.
start() {
  local environment=(LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE=)
  if [ "$1" != C ]; then
    mkdir -p "$work/locales"
    [ -f "$work/locales/$1/LC_CTYPE" ] || localedef -i "${1%%.*}" -f UTF-8 "$work/locales/$1" >/dev/null 2>&1 ||
      [ -f "$work/locales/$1/LC_CTYPE" ] || fail "localedef could not build $1"
    environment=(LOCPATH="$work/locales" LC_ALL="$1" LANG="$1" LANGUAGE=)
  fi
  rm -rf "$work/run"
  mkdir -p "$work/run/home/.config/KOV/Preferences" "$work/run/program" "$work/run/root/System/Folders/PaperProfiles" \
    "$work/run/data/KOV/KOV Harbour/Log/Temp"
  copy_program "$bin" "$work/run/program" 2
  write_two_server_connections "$work/run/home/.config/KOV/Preferences/Trellis Connections.xml" "Corvo Harbour"
  : >"$work/emulator.out"
  ip netns exec "$ns" "$bin/trellis-emulator" --description "$source_dir/data/sample-server.xml" \
    --root "$work/run/root" --kind corvo --bind "$2" --port 50205 >"$work/emulator.out" 2>"$work/emulator.log" &
  emulator=$!
  pids+=("$emulator")
  wait_listening "$work/emulator.out" || fail "the emulator did not start"
  (cd "$work/run" && exec env "${environment[@]}" HOME="$work/run/home" XDG_CONFIG_HOME="$work/run/home/.config" \
    TRELLIS_DATA_DIR="$work/run/data" ip netns exec "$ns" "$work/run/program/Trellis") 2>"$work/trellis.err" &
  trellis=$!
  pids+=("$trellis")
}

# stop: closes the main window by its keys and waits for the program and the emulator to end.
stop() {
  close_window "$1" "$trellis"
  wait_end "$trellis"
  [ "$status" = 0 ] || fail "$2: the program ended with $status"
  kill "$emulator" 2>/dev/null
  wait "$emulator" 2>/dev/null
}

at() { /usr/bin/python3 "$source_dir/tests/app/at_keyboard.py" "$@"; }

# English: the whole way by keys, read as a screen reader reads it, which listens before the
# program starts.
at journey >"$work/at.out" 2>&1 &
reader=$!
pids+=("$reader")
start C 127.0.0.2
wait "$reader"
reader_status=$?
cat "$work/at.out"
[ "$reader_status" = 0 ] || fail "the login dialog and the main window, by keys and over AT-SPI"
main=$(wait_window Trellis 200 "$trellis") || fail "the main window did not appear after Connect"
grep -q "user 'admin' logged in" "$work/emulator.log" || fail "the emulator saw no login"
grep -q '<CrtConectionIP type="string">127.0.0.2</CrtConectionIP>' \
  "$work/run/home/.config/KOV/Preferences/Trellis Connections.xml" || fail "the keyboard's pick was not recorded"
orv=$(find "$work/run/root" -name 'HJ1600_*.orv' | head -1)
[ -n "$orv" ] && [ -f "${orv%.orv}.icc" ] || fail "the Install by keys left no link and profile copy on the server"
stop "$main" English

# Arabic and Hebrew: both windows mirrored, the login to this computer by keys (Tab to Connect, Space).
for language in ar_SA.UTF-8:.ar he_IL.UTF-8:.il; do
  locale=${language%%:*}
  suffix=${language##*:}
  start "$locale" 127.0.0.1
  title=$(translation "$suffix" "Enter network IP address")
  dialog=$(wait_window "$title" 100 "$trellis") || fail "$locale: the login dialog did not open"
  xdotool windowactivate --sync "$dialog"
  at mirrored "$title" || fail "$locale: the login dialog is not mirrored"
  for k in Tab Tab Tab space; do xdotool key --clearmodifiers "$k"; sleep 0.2; done
  main_title=$(translation "$suffix" Trellis)
  main=$(wait_window "$main_title" 200 "$trellis") || fail "$locale: the main window did not appear after Connect"
  at mirrored "$main_title" || fail "$locale: the main window is not mirrored"
  stop "$main" "$locale"
done
echo "keyboard_journey: logged in and installed $(basename "$orv") by keys, every step read over AT-SPI; Arabic and Hebrew mirrored"
exit 0

#!/usr/bin/env bash
# Identities 2 and 3 from start to finish, driven from outside through real X input: the real program
# opens the login dialog, the user picks the second server of the list (an emulator on 127.0.0.2, a
# remote server for the program) and connects; the main window appears with the server's printers
# read. A third start is cancelled in the dialog and must end the program without a window.
#
# The program and the emulators run in a network namespace of this test with only its loopback, so
# that the dialog's discovery broadcast leaves nothing on this computer's networks (root only; a run
# without root is skipped). Runs in its own X server with a window manager (scripts/with-display.sh).
set -u
bin=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
# shellcheck source=../../scripts/lib.sh
. "$source_dir/scripts/lib.sh"

if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
  echo "login_journey: skipped, network namespaces need root and ip"
  exit 0
fi

work=$(mktemp -d /tmp/trellis-login-journey-XXXXXX)
ns=trellis-login-$$
pids=()
finish() {
  stop_started
  ip netns del "$ns" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "login_journey: $*" >&2
  import -window root "$work/screen.png" 2>/dev/null && cp "$work/screen.png" /tmp/trellis-login-journey-failure.png &&
    echo "login_journey: screen at /tmp/trellis-login-journey-failure.png" >&2
  [ -f "$work/emulator.log" ] && tail -5 "$work/emulator.log" >&2
  [ -f "$work/trellis.err" ] && tail -5 "$work/trellis.err" >&2
  exit 1
}

ip netns add "$ns" || fail "cannot create the network namespace"
ip -n "$ns" link set lo up || fail "cannot bring up the namespace's loopback"

openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.7

# Waits for the process (a child of this shell) to end; sets status to its exit status.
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

# start IDENTITY KIND PORT TYPE: a fresh user whose connections file lists the emulator on 127.0.0.2
# as its second server, the emulator itself, and the program; sets trellis and emulator.
start() {
  rm -rf "$work/run"
  mkdir -p "$work/run/home/.config/KOV/Preferences" "$work/run/program" "$work/run/root/System/Folders/PaperProfiles" \
    "$work/run/data/KOV/KOV Harbour/Log/Temp"
  copy_program "$bin" "$work/run/program" "$1"
  connections="$work/run/home/.config/KOV/Preferences/Trellis Connections.xml"
  write_two_server_connections "$connections" "$4"
  : >"$work/emulator.out"
  ip netns exec "$ns" "$bin/trellis-emulator" --description "$source_dir/data/sample-server.xml" \
    --root "$work/run/root" --kind "$2" --bind 127.0.0.2 --port "$3" >"$work/emulator.out" 2>"$work/emulator.log" &
  emulator=$!
  pids+=("$emulator")
  wait_listening "$work/emulator.out" || fail "the emulator did not start"

  (cd "$work/run" && exec env HOME="$work/run/home" XDG_CONFIG_HOME="$work/run/home/.config" \
    TRELLIS_DATA_DIR="$work/run/data" ip netns exec "$ns" "$work/run/program/Trellis") 2>"$work/trellis.err" &
  trellis=$!
  pids+=("$trellis")
}

journey() {
  local identity=$1 kind=$2 port=$3 type=$4
  start "$identity" "$kind" "$port" "$type"
  dialog=$(wait_window "Enter network IP address" 100) || fail "identity $identity: the login dialog did not open"
  xdotool windowactivate --sync "$dialog"
  sleep 0.5
  # Places in the dialog as its layout puts them: the connection list opens below itself, its second
  # row is the emulator; the pick is heard after half a second, then Connect.
  click "$dialog" 160 85
  click "$dialog" 160 126
  sleep 0.7
  click "$dialog" 104 216
  main=$(wait_window Trellis 200) || fail "identity $identity: the main window did not appear after the login"
  grep -q "user 'admin' logged in" "$work/emulator.log" || fail "identity $identity: the emulator saw no login"
  grep -q '<CrtConectionIP type="string">127.0.0.2</CrtConectionIP>' "$connections" ||
    fail "identity $identity: the choice was not recorded"
  grep -q "<Type type=\"string\">$type</Type>" "$connections" || fail "identity $identity: the type was not recorded"
  # The printer list was filled from the server's ticket: its printers are far more bytes than a bare
  # login (the requests are fewer since a type's objects come in one request).
  kill -USR1 "$emulator"
  for _ in $(seq 20); do grep -q 'requests answered' "$work/emulator.log" && break; sleep 0.1; done
  answered=$(grep -o 'requests answered: [0-9]*' "$work/emulator.log" | tail -1 | awk '{print $3}')
  sent=$(grep -o 'bytes sent: [0-9]*' "$work/emulator.log" | tail -1 | awk '{print $3}')
  [ "${sent:-0}" -ge 6000 ] || fail "identity $identity: only ${sent:-no} bytes of the ticket reached the program"

  close_window "$main" "$trellis"
  wait_end "$trellis"
  [ "$status" = 0 ] || fail "identity $identity: the program ended with $status"
  kill "$emulator"
  wait "$emulator" 2>/dev/null
  echo "login_journey: identity $identity logged into $type on 127.0.0.2 ($answered requests answered, $sent bytes sent)"
}

journey 2 corvo 50205 "Corvo Harbour"
journey 3 vq 50005 "KOV VQ"

# Cancel ends the program without a main window and without a message.
start 2 corvo 50205 "Corvo Harbour"
dialog=$(wait_window "Enter network IP address" 100) || fail "cancel: the login dialog did not open"
xdotool windowactivate --sync "$dialog"
sleep 0.5
click "$dialog" 230 216
wait_end "$trellis"
[ "$status" = 0 ] || fail "cancel: the program ended with $status"
grep -q "logged in" "$work/emulator.log" && fail "cancel: the program logged in"
grep -q '127.0.0.2</CrtConectionIP>' "$connections" && fail "cancel: the choice was recorded"
echo "login_journey: cancelling the dialog ended the program"
exit 0

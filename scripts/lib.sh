# shellcheck shell=bash
# Shell helpers shared by the scripts in this folder; sourced, not run.

# Runs a build step quietly; shows its output only when it fails. Messages carry the name of the
# script that sourced this file.
quiet() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    echo "${0##*/}: failed: $*" >&2
    return 1
  fi
  rm -f "$log"
}

# Waits up to 10 s for an emulator's "listening on" line in the file of its standard output; gives
# up early when the process (optional second argument) has ended. Status 1 when it never listened.
wait_listening() {
  local out=$1 pid=${2:-}
  for _ in $(seq 100); do
    grep -q '^listening on' "$out" 2>/dev/null && return 0
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  grep -q '^listening on' "$out" 2>/dev/null
}

# wait_window TITLE MIN_HEIGHT [PID]: waits up to 30 s for a visible window with this exact title and
# at least this height, and prints its id; gives up early when the process PID has ended. Status 1
# when none appears.
wait_window() {
  local id h
  for _ in $(seq 300); do
    if [ -n "${3:-}" ] && ! kill -0 "$3" 2>/dev/null; then return 1; fi
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      h=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk -F'[x ]' '/Geometry/ {print $NF}')
      if [ "${h:-0}" -ge "$2" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# click WINDOW X Y [PAUSE]: a click at a place of the window, then a pause (0.5 s). The pointer moves
# there in two steps, since Xvfb delivers a press at the spot of the previous one only after a move.
click() {
  xdotool mousemove --window "$1" $(($2 - 3)) $(($3 - 2))
  sleep 0.2
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep "${4:-0.5}"
}

# copy_program BIN_DIR FOLDER IDENTITY: a copy of the program with the libraries and dictionaries it
# loads from its own folder, and an Identity file beside it (which only a copy can have its own of).
copy_program() {
  mkdir -p "$2"
  cp "$1/Trellis" "$1/ComGUI.Dll" "$1/ORV.dll" "$2/"
  if [ -d "$1/Dictionary" ]; then cp -r "$1/Dictionary" "$2/"; fi
  printf '%s' "$3" >"$2/Identity"
}

# write_two_server_connections FILE SERVER_TYPE: a connections file whose current connection is this
# computer and whose list holds one remote server, "second-server" at 127.0.0.2.
write_two_server_connections() {
  mkdir -p "$(dirname "$1")"
  cat >"$1" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ticket>
  <PrnData>
    <Type type="string">$2</Type>
    <CrtConectionIP type="string">127.0.0.1</CrtConectionIP>
    <CrtConectionHost type="string">localhost</CrtConectionHost>
  </PrnData>
  <Previous>
    <Ip type="int">127.0.0.2</Ip>
    <Host type="int">second-server</Host>
    <Type type="int">$2</Type>
  </Previous>
</ticket>
XML
}

# close_window WINDOW PID: closes the window with Alt+F4 as a user would, and once more when the
# process PID has not ended 5 s later (under load the window manager now and then misses the first).
close_window() {
  local attempt
  for attempt in 1 2; do
    xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$2" 2>/dev/null || return 0
      sleep 0.1
    done
  done
}

# Ends the background processes whose ids the sourcing script collected in its array `pids`, and
# waits for them, so that nothing it started outlives it.
stop_started() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}

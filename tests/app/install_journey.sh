#!/usr/bin/env bash
# A user's Install from start to finish, driven from outside through real X input: the real program
# logs into the emulator on this computer (127.0.0.1:50205), the user picks a printing condition with
# the keyboard, chooses a profile in the file dialog and presses Install; the link and the profile
# copy must appear in the server's paper-profile folder and be shown in the file manager.
# Runs in its own X server with a window manager (scripts/with-display.sh).
set -u
bin=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
# shellcheck source=../../scripts/lib.sh
. "$source_dir/scripts/lib.sh"
work=$(mktemp -d /tmp/trellis-journey-XXXXXX)
pids=()
finish() {
  stop_started
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "install_journey: $*" >&2
  import -window root "$work/screen.png" 2>/dev/null && cp "$work/screen.png" /tmp/trellis-journey-failure.png &&
    echo "install_journey: screen at /tmp/trellis-journey-failure.png" >&2
  [ -f "$work/emulator.log" ] && tail -5 "$work/emulator.log" >&2
  exit 1
}

if (exec 3<>/dev/tcp/127.0.0.1/50205) 2>/dev/null; then
  echo "install_journey: skipped, a server already listens on 127.0.0.1:50205"
  exit 0
fi

mkdir -p "$work/home" "$work/root/System/Folders/PaperProfiles" "$work/data/KOV/KOV Harbour/Log/Temp" "$work/fakebin"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config TRELLIS_DATA_DIR=$work/data
# The file manager is played by two stand-ins that record what they were asked to show.
for tool in gdbus xdg-open; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/revealed"\nexit 1\n' "$tool" "$work" >"$work/fakebin/$tool"
  chmod +x "$work/fakebin/$tool"
done
export PATH=$work/fakebin:$PATH

openbox >/dev/null 2>&1 &
pids+=($!)
"$bin/trellis-emulator" --description "$source_dir/data/sample-server.xml" --root "$work/root" \
  --bind 127.0.0.1 --port 50205 >"$work/emulator.out" 2>"$work/emulator.log" &
pids+=($!)
wait_listening "$work/emulator.out" || fail "the emulator did not start"

(cd "$work" && exec "$bin/Trellis") 2>"$work/trellis.err" &
pids+=($!)

# One key at a time: a pick refills the lists below it before the next key counts.
key() {
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.4
  done
}

main=$(wait_window Trellis 200) || fail "the main window did not appear"
sleep 0.5
xdotool windowactivate --sync "$main"
sleep 0.5

# Places of the controls in the window at its opening size, as the layout puts them.
# Focuses a list without changing it (the click opens it, Escape closes it), then picks its
# item `n` counted from the placeholder, whatever was chosen before.
pick() {
  click "$main" 290 "$1"
  key Escape Home
  for _ in $(seq "$2"); do key Down; done
}
pick 36 2                        # printer: Harbour Jet 1600 RGB
pick 74 1                        # ink: CMYK
pick 112 1                       # media type: Glossy Photo Paper 260g
click "$main" 290 145                    # media name
key ctrl+a
xdotool type --delay 20 "Journey Glossy"
sleep 0.3
pick 189 1                       # resolution: 360 x 360 dpi
pick 227 1                       # print mode: Draft 4 pass
click "$main" 430 315                    # Choose...
dialog=$(wait_window "Choose a RGB ICC profile" 100) || fail "the profile dialog did not open"
xdotool windowactivate --sync "$dialog"
sleep 0.3
# The chooser's location field completes as it is typed and now and then swallows a key; a path it
# cannot open leaves the dialog up with an error box, so that box is closed and the path typed again.
for attempt in 1 2 3; do
  key ctrl+l ctrl+a
  xdotool type --delay 40 "/usr/share/color/icc/sRGB.icc"
  sleep 0.3
  key Return
  for _ in $(seq 50); do xdotool search --onlyvisible --name "^Choose a RGB ICC profile\$" >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool search --onlyvisible --name "^Choose a RGB ICC profile\$" >/dev/null 2>&1 || break
  [ "$attempt" = 3 ] && fail "the profile dialog did not take the path"
  key Return
done
xdotool windowactivate --sync "$main"
sleep 0.5
click "$main" 340 381                    # Install

folder="$work/root/System/Folders/PaperProfiles/My Profiles/Harbour Jet 1600 RGB"
for _ in $(seq 100); do [ -f "$work/revealed" ] && break; sleep 0.1; done
orv=$(ls "$folder"/HJ1600_360x360_Journey\ Glossy_*.orv 2>/dev/null | head -1)
[ -n "$orv" ] || fail "no ORV file in $folder"
head -1 "$orv" | grep -qx 'TRELLIS-ORV 1' || fail "the ORV file is not one: $orv"
grep -qx 'media-name=Journey Glossy' "$orv" || fail "the ORV file does not name the medium"
cmp -s "${orv%.orv}.icc" /usr/share/color/icc/sRGB.icc || fail "the profile copy differs from the profile"
grep -q "ShowItems.*$(basename "$orv" | sed 's/ /%20/g')" "$work/revealed" || fail "the new file was not shown"

xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4 2>/dev/null
echo "install_journey: installed $(basename "$orv") and its profile copy"

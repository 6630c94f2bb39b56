#!/usr/bin/env bash
# The Debian packages as a user gets them: built with CPack from the build folder, checked by lintian
# (no error, no warning) and their metadata by the desktop's own validators, then unpacked into a
# temporary folder (not installed) and started from the desktop menu's "Trellis Demo" entry of the
# second package (the emulator, then the command of the program's own desktop entry) under English,
# German and Japanese locales. The logged-in main window must appear, and its labels must reach the
# accessibility tree in the locale's language, each field named by its label; the program must reach
# the debug log folder that the user made.
#
#   package_test.sh BUILD_DIR SOURCE_DIR
#
# It runs itself in a private X server with its own D-Bus session bus for the accessibility tree;
# as root, also in a network namespace of its own with only a loopback, so that the packaged
# program's fixed server address (127.0.0.1:50205) is never taken by another test running beside it.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
if [ -z "${TRELLIS_PACKAGE_TEST_INNER:-}" ]; then
  export TRELLIS_PACKAGE_TEST_INNER=1
  if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null; then
    exec env -u DISPLAY TRELLIS_PACKAGE_TEST_NETNS=1 unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh \
      "$source_dir/scripts/with-display.sh" dbus-run-session -- bash "$0" "$build" "$source_dir"
  fi
  exec "$source_dir/scripts/with-display.sh" dbus-run-session -- bash "$0" "$build" "$source_dir"
fi
# shellcheck source=../../scripts/lib.sh
. "$source_dir/scripts/lib.sh"
work=$(mktemp -d /tmp/trellis-package-XXXXXX)
pids=()
finish() {
  stop_started
  rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
  echo "package_test: FAILED: $*" >&2
  failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if ! "$@" >"$work/check.out" 2>&1; then
    fail "$what"
    cat "$work/check.out" >&2
  fi
}

# The packaged program logs into 127.0.0.1:50205, the port of a local server; without a namespace of
# its own another test may hold it for a while. Exit status 77 tells CTest the test was skipped.
port_in_use() { (exec 3<>/dev/tcp/127.0.0.1/50205) 2>/dev/null; }
wait_for_port() {
  for _ in $(seq 120); do port_in_use || return 0; sleep 0.5; done
  echo "package_test: skipped, a server keeps listening on 127.0.0.1:50205"
  exit 77
}
wait_for_port

# --- the packages ---
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "package_test: cpack failed" >&2
  exit 1
fi
program_deb=$(ls "$work"/out/trellis_*.deb 2>/dev/null)
emulator_deb=$(ls "$work"/out/trellis-emulator_*.deb 2>/dev/null)
[ -f "$program_deb" ] && [ -f "$emulator_deb" ] || { echo "package_test: packages missing" >&2; exit 1; }

# Dependencies come from the shared libraries the binaries use, not from a kept list.
depends=$(dpkg-deb -f "$program_deb" Depends)
for needed in libc6 libstdc++6 libwxgtk3.2-1 libwxbase3.2-1 libexpat1; do
  grep -q "\b$needed\b" <<<"$depends" || fail "trellis does not depend on $needed: $depends"
done
grep -q '\blibc6\b' <<<"$(dpkg-deb -f "$emulator_deb" Depends)" || fail "trellis-emulator has no libc6 dependency"
# The emulator is a server without windows: wxWidgets' base library (the profile-link library's
# loader) is all it may take of the toolkit.
grep -qE 'libwxgtk|libgtk' <<<"$(dpkg-deb -f "$emulator_deb" Depends)" &&
  fail "trellis-emulator depends on the GUI toolkit"
grep -q '\btrellis (= ' <<<"$(dpkg-deb -f "$emulator_deb" Depends)" ||
  fail "trellis-emulator does not depend on the trellis package its demo starts"

# Debian's own checks: any error or warning fails; an override inside a package states its reason.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$program_deb" "$emulator_deb" >"$work/lintian.txt" 2>"$work/lintian.err"
  status=$?
  if [ "$status" -ne 0 ] || grep -qE '^[EW]: ' "$work/lintian.txt"; then
    fail "lintian (exit status $status)"
    grep -E '^[EW]: ' "$work/lintian.txt" >&2
    grep -v 'root privileges' "$work/lintian.err" >&2
  fi
else
  fail "lintian is not installed (scripts/setup.sh installs it)"
fi

root=$work/root
dpkg-deb -x "$program_deb" "$root"
dpkg-deb -x "$emulator_deb" "$root"
lib=$root/usr/lib/trellis
for file in Trellis ComGUI.Dll ORV.dll Icon_Trellis.ico; do
  [ -f "$lib/$file" ] || fail "program folder lacks $file"
done
[ "$(find "$lib/Dictionary" -name 'KOV_Sandcastle_Harbour.strings.*' | wc -l)" -eq 28 ] ||
  fail "the program folder does not hold 28 dictionaries"
[ "$(readlink -f "$root/usr/bin/trellis")" = "$(readlink -f "$lib/Trellis")" ] ||
  fail "the trellis command does not reach the program folder"
[ -x "$root/usr/bin/trellis-discover" ] || fail "trellis-discover missing"
[ -x "$root/usr/bin/trellis-emulator" ] || fail "trellis-emulator missing"
[ -f "$root/usr/share/trellis-emulator/sample-server.xml" ] || fail "the sample description is missing"
[ -x "$root/usr/bin/trellis-demo" ] || fail "trellis-demo missing"
# The command-line companion, where the build has one, lives in the program folder too.
if [ -e "$build/bin/trellis-cli" ]; then
  [ -x "$lib/trellis-cli" ] && [ "$(readlink -f "$root/usr/bin/trellis-cli")" = "$(readlink -f "$lib/trellis-cli")" ] ||
    fail "trellis-cli is not in the program folder with a command on the PATH"
fi

# --- metadata, checked by the tools the desktop uses ---
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml | grep -v '\.links\.metainfo\.xml$')
app_id=$(basename "$metainfo" .metainfo.xml)
desktop=$root/usr/share/applications/$app_id.desktop
demo_desktop=$root/usr/share/applications/$app_id.demo.desktop
check "desktop entry" desktop-file-validate "$desktop"
check "demo desktop entry" desktop-file-validate "$demo_desktop"
check "AppStream metainfo" appstreamcli validate --no-net "$metainfo"
# The links window, where the build has one: in the program folder, with its entry and metainfo.
if [ -e "$build/bin/trellis-links" ]; then
  [ -x "$lib/trellis-links" ] && [ "$(readlink -f "$root/usr/bin/trellis-links")" = "$(readlink -f "$lib/trellis-links")" ] ||
    fail "trellis-links is not in the program folder with a command on the PATH"
  check "links desktop entry" desktop-file-validate "$root/usr/share/applications/$app_id.links.desktop"
  check "links AppStream metainfo" appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.links.metainfo.xml"
  grep -q "^Icon=$app_id\$" "$root/usr/share/applications/$app_id.links.desktop" ||
    fail "the links desktop entry names another icon"
fi
grep -q '<screenshot' "$metainfo" || fail "the metainfo has no screenshot"
grep -q '<release ' "$metainfo" || fail "the metainfo has no release"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
for size in 16 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  file "$icon" 2>/dev/null | grep -q "PNG image data, $size x $size" || fail "no ${size}px icon"
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
grep -q "^Icon=$app_id\$" "$desktop" || fail "the desktop entry names another icon"
grep -q "^Icon=$app_id\$" "$demo_desktop" || fail "the demo desktop entry names another icon"
# A man page for every command on the PATH.
for command in "$root"/usr/bin/*; do
  name=$(basename "$command")
  man_page=$root/usr/share/man/man1/$name.1.gz
  if [ -f "$man_page" ]; then
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" >"$work/man.txt" 2>"$work/man.err"
    [ -s "$work/man.err" ] && { fail "warnings in the man page of $name"; cat "$work/man.err" >&2; }
    grep -q "^NAME" "$work/man.txt" || fail "the man page of $name does not render"
  else
    fail "no man page for $name"
  fi
done

# --- the unpacked program against the unpacked emulator ---
# The debug log as a user turns it on: by making its folder in the state folder.
log_folder="$work/home/.local/state/KOV/KOV Harbour/Log"
mkdir -p "$work/home" "$log_folder/Temp" "$work/locales"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
unset TRELLIS_DATA_DIR XDG_STATE_HOME
export GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
# A screen reader must be able to follow the window: the bridge stays on here.
unset NO_AT_BRIDGE
export PATH=$root/usr/bin:$PATH
command -v openbox >/dev/null && { openbox >/dev/null 2>&1 & pids+=($!); }
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -1)
demo_exec_line=$(sed -n 's/^Exec=//p' "$demo_desktop" | head -1)

# Expected text of a label in a language: the Value of that Name in the unpacked dictionary.
translation() {
  sed -n "s|.*Name=\"$2\" Value=\"\\([^\"]*\\)\".*|\\1|p" "$lib/Dictionary/KOV_Sandcastle_Harbour.strings$1"
}

run_in_locale() {  # run_in_locale LOCALE SUFFIX
  local locale=$1 suffix=$2 environment=()
  wait_for_port
  if [ "$locale" != C ]; then
    if ! localedef -i "${locale%%.*}" -f UTF-8 "$work/locales/$locale" >"$work/localedef.log" 2>&1 &&
      [ ! -f "$work/locales/$locale/LC_CTYPE" ]; then
      fail "localedef could not build $locale"
      return
    fi
    environment=(LOCPATH="$work/locales" LC_ALL="$locale" LANG="$locale" LANGUAGE=)
  else
    environment=(LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE=)
  fi
  # The demo entry's command, which starts the program by the command of its own entry.
  # shellcheck disable=SC2086
  env "${environment[@]}" TRELLIS="$exec_line" $demo_exec_line >"$work/try.out" 2>"$work/try.err" &
  local runner=$!
  local window=
  # Up to 30 s: the whole test suite may be running beside it on a loaded machine.
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name '^Trellis$' 2>/dev/null); do
      h=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk -F'[x ]' '/Geometry/ {print $NF}')
      [ "${h:-0}" -ge 200 ] && window=$id
    done
    [ -n "$window" ] && break
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "$locale: the logged-in main window did not appear"
    import -window root "$work/main-$locale.png" 2>/dev/null
    cat "$work/try.out" "$work/try.err" >&2
    tail -5 "$work/home/.local/share/trellis-emulator/emulator.log" >&2 2>/dev/null
  else
    sleep 0.5
    import -window "$window" "$work/main-$locale.png" 2>/dev/null
    grep -q "logged in" "$work/home/.local/share/trellis-emulator/emulator.log" ||
      fail "$locale: the emulator saw no login"
    /usr/bin/python3 "$source_dir/tests/package/at_tree.py" Trellis 20 >"$work/tree-$locale.txt" \
      2>"$work/tree-$locale.err" || { fail "$locale: Trellis is not in the accessibility tree"; cat "$work/tree-$locale.err" >&2; }
    for english in "Printer name:" "Ink type:" "Media type:" "Media name:" "Resolution:" \
      "Print mode:" "Print direction:" "ICC-Profile:"; do
      local label name
      label=$(translation "$suffix" "$english")
      name=$(sed 's/[[:space:] ]*\(:\|：\)$//' <<<"$label")
      grep -qF "$(printf 'label\t%s\t' "$label")" "$work/tree-$locale.txt" ||
        fail "$locale: no label '$label' in the accessibility tree"
      grep -qP "\t(combo box|text)\t\Q$name\E\t\Q$label\E\$" "$work/tree-$locale.txt" ||
        fail "$locale: no field named '$name' and labelled by '$label'"
    done
    close_window "$window" "$runner"
  fi
  for _ in $(seq 50); do kill -0 "$runner" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$runner" 2>/dev/null; then
    fail "$locale: Trellis did not end when its window was closed"
    kill $(ps -o pid= --ppid "$runner") 2>/dev/null
    kill "$runner" 2>/dev/null
  fi
  wait "$runner" 2>/dev/null
}

run_in_locale C .en
grep -qF "$(printf 'label\tPrinter name:\t')" "$work/tree-C.txt" 2>/dev/null || fail "English labels missing"
run_in_locale de_DE.UTF-8 .de
grep -qF "$(printf 'label\tDruckername:\t')" "$work/tree-de_DE.UTF-8.txt" 2>/dev/null ||
  fail "German labels missing"
run_in_locale ja_JP.UTF-8 .ja
grep -qF "$(printf 'label\tプリンター名:\t')" "$work/tree-ja_JP.UTF-8.txt" 2>/dev/null ||
  fail "Japanese labels missing"

grep -q 'createlog,Trellis' "$log_folder/Temp/KovHarbourDbg.log" 2>/dev/null ||
  fail "the installed program did not reach its debug log folder $log_folder"

# TRELLIS_PACKAGE_SHOTS=DIR keeps the screenshots of the three windows.
if [ -n "${TRELLIS_PACKAGE_SHOTS:-}" ]; then
  mkdir -p "$TRELLIS_PACKAGE_SHOTS" && cp "$work"/main-*.png "$work"/tree-*.txt "$TRELLIS_PACKAGE_SHOTS"/ 2>/dev/null
fi
if [ "$failures" -ne 0 ]; then
  for shot in "$work"/main-*.png; do [ -f "$shot" ] && cp "$shot" /tmp/ && echo "package_test: window at /tmp/$(basename "$shot")" >&2; done
  for tree in "$work"/tree-*.txt; do [ -f "$tree" ] && { echo "--- $tree" >&2; head -60 "$tree" >&2; }; done
  exit 1
fi
where=${TRELLIS_PACKAGE_TEST_NETNS:+ in a network namespace of its own}
echo "package_test: $(basename "$program_deb") and $(basename "$emulator_deb") passed${where}"

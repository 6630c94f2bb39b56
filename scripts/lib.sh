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

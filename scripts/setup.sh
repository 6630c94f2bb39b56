#!/usr/bin/env bash
# Installs, as root, everything the build, the tests and the run command need on Debian 12.
# Idempotent: skips what is present and stays quiet when nothing is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libwxgtk3.2-dev libgtk-3-dev libexpat1-dev liblcms2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps xdotool openbox
  clang libclang-rt-14-dev
  icc-profiles-free locales iproute2 imagemagick
  # The Debian packages and their checks: dependencies, lintian, desktop entry, metainfo, man page,
  # the accessibility tree, and fonts for the Japanese, Chinese and Korean windows.
  dpkg-dev file lintian desktop-file-utils appstream groff-base man-db
  dbus-daemon at-spi2-core libatk-adaptor python3-pyatspi fonts-ipafont-gothic fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# expat parses untrusted files: it is brought up to the current security update even when present.
# The package lists are refreshed when they are more than a day old, so the candidate is current.
need_expat_update=0
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -1)" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null 2>&1 || true
  fi
  cand=$(apt-cache policy libexpat1-dev 2>/dev/null | awk '/Candidate:/ {print $2}')
  inst=$(dpkg-query -W -f='${Version}' libexpat1-dev 2>/dev/null || true)
  if [ -n "$cand" ] && [ "$cand" != "(none)" ] && [ "$cand" != "$inst" ]; then
    need_expat_update=1
  fi
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_expat_update -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]} libexpat1-dev" >&2
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" libexpat1-dev libexpat1 >/dev/null

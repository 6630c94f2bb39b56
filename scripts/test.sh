#!/usr/bin/env bash
# Set-up, build and every test: the project's one test command.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
jobs=$(nproc)

# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$here/scripts/lib.sh"

# Fuzz targets (clang, libFuzzer, ASan, UBSan): their seed corpora are replayed as tests.
quiet cmake -S . -B build-fuzz -DTRELLIS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
quiet cmake --build build-fuzz -j"$jobs"
(cd build-fuzz && ctest --output-on-failure -j"$jobs")

quiet cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
quiet cmake --build build -j"$jobs"
cd build
ctest --output-on-failure -j"$jobs"

# The tests of the server session, its library and emulator, the capability lists, the command line, the links model,
# the login dialog, the debug log and the saved files once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build of their own.
# Leaks inside the GUI toolkit's own libraries are suppressed (scripts/lsan.supp); ours are not.
sanitized="text_tests xml_tests connections_tests session_tests emulator_tests connector_tests capability_tests cli_tests links_tests login_tests log_tests"
cd "$here"
quiet cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLIS_SANITIZE=ON -DTRELLIS_BENCH=OFF
# shellcheck disable=SC2086
quiet cmake --build build-asan -j"$jobs" --target $sanitized trellis_comgui trellis-emulator emu_discovery_probe
cd "$here/build-asan"
LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --output-on-failure -j"$jobs" -R "^(${sanitized// /|})\$"

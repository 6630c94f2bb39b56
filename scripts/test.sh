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

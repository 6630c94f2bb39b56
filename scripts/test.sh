#!/usr/bin/env bash
# Set-up, build and every test: the project's one test command.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
jobs=$(nproc)

# Fuzz targets first (clang, libFuzzer, ASan, UBSan): their seed corpora are replayed as tests.
cmake -S . -B build-fuzz -DTRELLIS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs" >/dev/null
(cd build-fuzz && ctest --output-on-failure -j"$jobs")

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" >/dev/null
cd build
ctest --output-on-failure -j"$jobs"

#!/usr/bin/env bash
# Configures and builds the release tree in build/ (the folder the README commands use): the
# programs, and with --tests also the tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/compiler-cache.sh
tests=OFF
if [ "${1:-}" = "--tests" ]; then
    tests=ON
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLANTO_WERROR=ON -DMARVOLANTO_TESTS=$tests \
    "${compiler_cache_flags[@]}" >/dev/null
cmake --build build -j "$(nproc)"

#!/usr/bin/env bash
# Configures and builds the release tree in build/ (the folder the README commands use).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/compiler-cache.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLANTO_WERROR=ON "${compiler_cache_flags[@]}" >/dev/null
cmake --build build -j "$(nproc)"

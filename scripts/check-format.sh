#!/usr/bin/env bash
# Fails when a C or C++ source of ours differs from what clang-format makes of it with the
# repository's .clang-format; names the files and lines.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.h' '*.c' '*.cpp' | xargs -0 clang-format --dry-run --Werror

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; ends with one summary line.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests || { echo "SUMMARY: dependency installation failed"; exit 1; }
scripts/build.sh --tests || { echo "SUMMARY: build failed"; exit 1; }

log=build/ctest.log
scripts/isolated.sh ctest --test-dir build --output-on-failure -j "$(nproc)" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

line=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
if [ "$status" -eq 0 ]; then
    echo "SUMMARY: all tests passed (${line:-no result line})"
else
    echo "SUMMARY: FAILED (${line:-ctest did not finish})"
fi
exit "$status"

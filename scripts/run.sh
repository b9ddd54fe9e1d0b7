#!/usr/bin/env bash
# Installs what is missing, builds, and starts Marvolanto. Without a display it starts the
# program on a virtual one (Xvfb), in a network namespace of its own (nothing it does leaves the
# machine: no update check, no broadcast), and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

program=build/bin/Marvolanto
if [ -n "${DISPLAY:-}" ]; then
    exec "$program"
fi
echo "No display: starting Marvolanto on a virtual X display (Xvfb), without network; it runs until stopped (Ctrl+C)."
exec scripts/isolated.sh xvfb-run -a -s "-screen 0 1920x1080x24" "$program"

#!/usr/bin/env bash
# Runs every benchmark and measurer of a built tree once, briefly, so that one that no longer runs
# shows up in CI. The figures mean nothing at this length: measurements are made by hand (README).
# Run it inside scripts/isolated.sh, like everything that starts the programs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" BMIDI_BUS_DIR="$scratch/bus"
mkdir -p "$HOME"

run() {
    echo "== $*"
    "$@"
}

run "$build/bin/engine_benchmarks" --benchmark_min_time=0.01
run "$build/bin/ui_benchmarks" --benchmark_min_time=0.01
run "$build/bin/bus_measure" latency 200 500
run "$build/bin/bus_measure" throughput 10000
for mode in bypass mono poly; do
    run "$build/bin/engine_measure" latency "$mode" 20
done
run "$build/bin/engine_measure" otherports 50
run "$build/bin/engine_measure" sysex 1 1024
run "$build/bin/engine_measure" idle 1
run "$build/bin/engine_measure" ticks 1
run scripts/private-shm.sh "$build/bin/jack_measure" latency 20
run scripts/private-shm.sh "$build/bin/jack_measure" idle 1
run scripts/private-shm.sh "$build/bin/jack_measure" start 1
run /usr/bin/python3 bench/app/app_measure.py "$build" 1
run "$build/bin/preset_load_measure" 5
run "$build/bin/quickload_measure" 3
run "$build/bin/remote_benchmarks" --benchmark_min_time=0.01
run /usr/bin/python3 bench/remote/remote_measure.py "$build" 3

#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so nothing it does
# (the discovery broadcast above all) leaves the machine.
set -euo pipefail
userns=()
if [ "$(id -u)" -ne 0 ]; then
    userns=(-r)
fi
exec unshare "${userns[@]}" -n bash -c 'ip link set lo up && exec "$@"' isolated "$@"

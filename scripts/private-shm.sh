#!/usr/bin/env bash
# Runs a command in a mount namespace of its own with an empty /dev/shm. JACK keeps the machine's
# table of running servers there (room for 8; a server killed with SIGKILL keeps its entry until a
# server of the same name starts again) and its servers' sockets: the JACK servers that the command
# starts, and their clients, see only this /dev/shm, and it goes with the namespace. The JACK tests
# and measurers run this way, and their servers refuse to start otherwise: MARVOLANTO_PRIVATE_SHM
# names the namespace, so a process that merely inherits the variable elsewhere is not taken in.
set -euo pipefail
userns=()
if [ "$(id -u)" -ne 0 ]; then
    userns=(-r)
fi
exec unshare "${userns[@]}" -m --propagation private bash -c '
    set -e
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /dev/shm
    MARVOLANTO_PRIVATE_SHM=$(readlink /proc/self/ns/mnt)
    export MARVOLANTO_PRIVATE_SHM
    exec "$@"' private-shm "$@"

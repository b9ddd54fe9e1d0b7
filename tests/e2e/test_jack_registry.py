"""JACK keeps a machine-wide table of running servers in /dev/shm, with room for 8, and reclaims
the entry of a server killed with SIGKILL only when a server of the same name starts again: killed
test servers, each under a name of its own, would fill it for every later jackd on the machine.

The machine here is a stand-in, a mount namespace of the test's with an empty /dev/shm, so that
a fault fills that table and not the real one."""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def on_stand_in_machine(command):
    mapping = [] if os.geteuid() == 0 else ["-r"]
    return ["unshare", *mapping, "-m", "--propagation", "private", "sh", "-c",
            'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"', "machine", *command]


def test_ten_killed_test_servers_leave_the_machines_jack_registry_alone_and_its_next_jackd_starts():
    run = subprocess.run(on_stand_in_machine([sys.executable, os.path.join(HERE, "jackmachine.py")]),
                         capture_output=True, text=True, timeout=240)
    assert run.returncode == 0, run.stderr
    found = json.loads(run.stdout)
    assert found["failed test servers"] == [], found
    assert found["left in /dev/shm"] == [], found
    assert found["machine server"] == "answers", found

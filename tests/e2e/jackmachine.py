"""Run on a stand-in machine by test_jack_registry.py: ten JACK test processes in a row, each
started as ctest starts the JACK tests (MARVOLANTO_JACK_LAUNCHER), start a test server and kill it
with SIGKILL; then a jackd of the machine's own starts under a name of its own. Prints what it
found, as JSON."""

import json
import os
import shlex
import subprocess
import sys

from jackserver import isolated, wait_until

import jack

HERE = os.path.dirname(os.path.abspath(__file__))
KILL_ONE = "from jackserver import JackServer\nserver = JackServer()\nserver.start()\nserver.kill()"


def kill_test_servers(count):
    launcher = shlex.split(os.environ.get("MARVOLANTO_JACK_LAUNCHER", ""))
    failures = []
    for _ in range(count):
        run = subprocess.run([*launcher, sys.executable, "-c", KILL_ONE], cwd=HERE, capture_output=True,
                             text=True)
        if run.returncode != 0:
            failures.append(run.stderr.strip().splitlines()[-1:])
    return failures


def machine_server_answers():
    """Whether a jackd started here as anyone would start theirs answers a client."""
    name = f"marvolanto-machine-{os.getpid()}"
    server = subprocess.Popen(isolated(["jackd", "--no-mlock", "-n", name, "-d", "dummy"]),
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def answers():
        if server.poll() is not None:
            return "exited"
        try:
            jack.Client("machine-probe", no_start_server=True, servername=name).close()
            return "answers"
        except jack.JackError:
            return None

    try:
        state = wait_until(answers, what=f"jackd {name}")
    finally:
        server.terminate()
        _, errors = server.communicate(timeout=10)
    return state if state == "answers" else errors.strip()


if __name__ == "__main__":
    failures = kill_test_servers(10)
    left = sorted(os.listdir("/dev/shm"))
    print(json.dumps({"failed test servers": failures, "left in /dev/shm": left,
                      "machine server": machine_server_answers()}))

"""Every program answers --help and --version on standard output with exit status 0, and does
nothing else: no window, no port, no removal. A wrong argument is refused with status 2."""

import os
import subprocess

import pytest

from busclient import OWNER, VOICE_PORTS, add_port, binary, list_ports

VERSION = "1.0.1"


def run(*command, env=None):
    environment = dict(os.environ) if env is None else env
    environment.pop("DISPLAY", None)  # a program that tried to open its window would fail loudly
    return subprocess.run(command, capture_output=True, text=True, timeout=60, env=environment)


@pytest.mark.parametrize("program, usage_start, version_line", [
    ("Marvolanto", "usage: Marvolanto", f"Marvolanto {VERSION}"),
    ("marvolanto-enginehost", "usage: marvolanto-enginehost", f"marvolanto-enginehost {VERSION}"),
    ("bmidi", "usage: bmidi", f"bmidi {VERSION} (bus library 2.1.0)"),
    ("Portvane", "usage: Portvane", f"Portvane {VERSION}"),
])
def test_help_and_version_answer_and_touch_nothing(bus_dir, program, usage_start, version_line):
    # A port of the program's own owner: Portvane would remove it, the program would add its 32.
    add_port(VOICE_PORTS[0])
    before = list_ports()
    for flag in ("--help", "-h"):
        answered = run(binary(program), flag)
        assert (answered.returncode, answered.stderr) == (0, ""), answered
        assert answered.stdout.startswith(usage_start), answered.stdout
    answered = run(binary(program), "--version")
    assert (answered.returncode, answered.stdout, answered.stderr) == (0, version_line + "\n", "")
    assert list_ports() == before == [(OWNER, 0, VOICE_PORTS[0])]


@pytest.mark.parametrize("program", ["Marvolanto", "marvolanto-enginehost"])
def test_a_wrong_argument_is_refused(bus_dir, program):
    refused = run(binary(program), "--no-such-option")
    assert refused.returncode == 2
    assert "--no-such-option" in refused.stderr and "usage:" in refused.stderr
    assert refused.stdout == ""
    assert list_ports() == []

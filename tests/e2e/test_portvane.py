"""Portvane against a real bus: it removes the program's ports under both owner spellings and
nothing else."""

import os
import subprocess

import busclient
from busclient import LOOPBACK_PORT, MODE_SEND, OWNER, VOICE_PORTS


def run_portvane(*arguments, env=None):
    return subprocess.run([busclient.binary("Portvane"), *arguments], capture_output=True, env=env, timeout=60)


def port_folders(bus_dir):
    return sorted(entry.name for entry in bus_dir.iterdir() if entry.is_dir())


def test_portvane_removes_both_spellings_and_leaves_other_owners_alone(bus_dir):
    for name in VOICE_PORTS:
        busclient.add_port(name)
    busclient.add_port(LOOPBACK_PORT, second_name=LOOPBACK_PORT)
    for name in ["Old 1", "Old 2", "Old 3"]:
        busclient.add_port(name, owner="MarvoLanto")
    busclient.add_port("Bridge In", owner="Keys")
    busclient.add_port("Bridge Out", owner="Keys")
    assert busclient.port_count(OWNER) == 33

    # The program may still be running: a connected sender does not keep its port.
    with busclient.Owner(VOICE_PORTS[0], MODE_SEND) as sender:
        result = run_portvane("arguments", "are", "ignored")
        assert sender.send(b"\x90\x3c\x64") == busclient.ERR_NO_PORT

    assert (result.returncode, result.stdout, result.stderr) == (0, b"", b"")
    assert busclient.list_ports() == [("Keys", 0, "Bridge In"), ("Keys", 1, "Bridge Out")]
    assert len(port_folders(bus_dir)) == 2, "removed ports leave no folders behind"


def test_portvane_on_an_empty_bus_asks_for_the_count_once_per_owner(bus_dir, tmp_path):
    trace = tmp_path / "portvane.trace"
    result = run_portvane(env=dict(os.environ, BMIDI_TRACE=str(trace)))

    assert (result.returncode, result.stdout, result.stderr) == (0, b"", b"")
    assert busclient.read_trace(trace) == [("BMIDI_IsBusInstalled", [""]), ("BMIDI_GetPortCount", [OWNER]),
                                           ("BMIDI_GetPortCount", ["MarvoLanto"])]


def test_portvane_against_a_bus_it_may_not_use_says_why_and_fails(bus_dir, tmp_path):
    def open_to_all(path):
        path.mkdir()
        path.chmod(0o777)

    def a_file(path):
        path.write_text("not a bus")

    def a_link(path):
        real = tmp_path / "real-bus"
        real.mkdir(mode=0o700)
        path.symlink_to(real)

    cases = [(open_to_all, b"can be written by other users"), (a_file, b"is not a folder"),
             (a_link, b"is a symbolic link")]
    if os.geteuid() == 0:
        def someone_elses(path):
            path.mkdir(mode=0o700)
            os.chown(path, 65534, 65534)
        cases.append((someone_elses, b"belongs to another user"))

    for number, (make, reason) in enumerate(cases):
        bus = tmp_path / f"bus-{number}"
        make(bus)
        result = run_portvane(env=dict(os.environ, BMIDI_BUS_DIR=str(bus)))
        assert result.returncode == 1, make.__name__
        assert result.stderr.startswith(b"Portvane: ") and reason in result.stderr, result.stderr
        assert result.stdout == b""

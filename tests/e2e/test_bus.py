"""The bus between processes: the library's owner side in this process (through busclient), the
application side in `bmidi` and in child processes."""

import os
import queue
import signal
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import busclient
from busclient import LOOPBACK_PORT, MODE_RECEIVE, MODE_SEND, OWNER, VOICE_PORTS, Owner


class Monitor:
    """`bmidi monitor` in its own process, its stdout lines collected as they come."""

    def __init__(self, *ports):
        self.process = subprocess.Popen([busclient.binary("bmidi"), "monitor", *ports], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.all_lines = []
        threading.Thread(target=self._collect, daemon=True).start()
        assert self.process.stderr.readline() == "ready\n"

    def _collect(self):
        for line in self.process.stdout:
            self.lines.put(line)

    def take(self, count, timeout=10.0):
        deadline = time.monotonic() + timeout
        while len(self.all_lines) < count:
            self.all_lines.append(self.lines.get(timeout=max(0.0, deadline - time.monotonic())))
        return self.all_lines[:count]

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        return self.process.wait(timeout=10)


def test_monitor_prints_each_message_an_owner_sends_with_its_time_and_port(bus_dir):
    with Owner(VOICE_PORTS[0], MODE_SEND) as first, Owner(VOICE_PORTS[1], MODE_SEND) as second:
        monitor = Monitor(VOICE_PORTS[0], VOICE_PORTS[1])
        before_us = time.monotonic_ns() // 1000
        assert first.send(b"\x90\x3c\x64") == busclient.OK
        assert second.send(b"\xb0\x40\x7f") == busclient.OK
        assert first.send(b"\xf0\x7e\x7f\x06\x01\xf7") == busclient.OK
        lines = monitor.take(3)
        after_us = time.monotonic_ns() // 1000
        assert monitor.stop() == 0
        leftover = monitor.process.stdout.read()

    fields = [line.rstrip("\n").split("\t") for line in lines]
    assert sorted((port, data) for _, port, data in fields) == sorted(
        [(VOICE_PORTS[0], "90 3C 64"), (VOICE_PORTS[1], "B0 40 7F"), (VOICE_PORTS[0], "F0 7E 7F 06 01 F7")])
    assert [data for _, port, data in fields if port == VOICE_PORTS[0]] == ["90 3C 64", "F0 7E 7F 06 01 F7"]
    for stamp, _, _ in fields:
        assert before_us <= int(stamp) <= after_us, "monitor times are CLOCK_MONOTONIC microseconds"
    assert leftover == ""


def test_bmidi_send_reaches_the_receiving_owner_and_is_refused_without_one(bus_dir):
    with Owner(LOOPBACK_PORT, MODE_RECEIVE, second_name=LOOPBACK_PORT) as loopback:
        assert busclient.run_bmidi("send", LOOPBACK_PORT, "90", "3C", "64").returncode == 0
        assert busclient.run_bmidi("send", LOOPBACK_PORT, "F0 7E 7F 06 01 F7").returncode == 0
        got = loopback.wait_for(2)
    assert [message.data for message in got] == [b"\x90\x3c\x64", b"\xf0\x7e\x7f\x06\x01\xf7"]

    refused = busclient.run_bmidi("send", LOOPBACK_PORT, "90", "3C", "64")
    assert refused.returncode == 1
    assert "nobody receives" in refused.stderr


# Creates the program's ports the way its port bank does (look up by name, add when missing),
# connects to them and exits without disconnecting.
PORT_CREATOR = textwrap.dedent("""
    import os, sys
    sys.path.insert(0, sys.argv[1])
    import busclient
    lib = busclient.library()
    for name in busclient.VOICE_PORTS + [busclient.LOOPBACK_PORT]:
        if lib.BMIDI_GetPortIndexByName(b"Marvolanto", name.encode()) < 0:
            second = name if name == busclient.LOOPBACK_PORT else ""
            lib.BMIDI_AddPort(b"Marvolanto", name.encode(), second.encode(), None)
    owners = [busclient.Owner(name, busclient.MODE_SEND, create=False) for name in busclient.VOICE_PORTS]
    owners.append(busclient.Owner(busclient.LOOPBACK_PORT, busclient.MODE_RECEIVE, create=False))
    print("connected", flush=True)
    os._exit(0)
""")


def run_port_creator(trace_path):
    environment = dict(os.environ, BMIDI_TRACE=str(trace_path))
    return subprocess.run([sys.executable, "-c", PORT_CREATOR, os.path.dirname(__file__)], env=environment,
                          capture_output=True, text=True, timeout=60)


def test_ports_outlive_their_creator_and_a_second_creator_finds_them_by_name(bus_dir, tmp_path):
    expected = [(OWNER, index, name) for index, name in enumerate(VOICE_PORTS + [LOOPBACK_PORT])]

    first = run_port_creator(tmp_path / "first.trace")
    assert first.stdout == "connected\n", first.stderr
    assert busclient.list_ports() == expected
    assert busclient.count_calls(tmp_path / "first.trace", "BMIDI_AddPort") == 33

    # Also shows that a dead process's connections no longer hold the ports.
    second = run_port_creator(tmp_path / "second.trace")
    assert second.stdout == "connected\n", second.stderr
    assert busclient.count_calls(tmp_path / "second.trace", "BMIDI_AddPort") == 0
    assert busclient.list_ports() == expected


def test_a_port_received_on_by_one_process_refuses_another_until_that_process_dies(bus_dir):
    holder = subprocess.Popen([sys.executable, "-c", textwrap.dedent("""
        import sys
        sys.path.insert(0, sys.argv[1])
        import busclient
        held = busclient.Owner("Marvolanto Port 05", busclient.MODE_RECEIVE)
        print("held", flush=True)
        sys.stdin.read()
    """), os.path.dirname(__file__)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "held\n"
        with pytest.raises(busclient.BusError) as refused:
            Owner("Marvolanto Port 05", MODE_SEND)
        assert refused.value.code == busclient.ERR_REFUSED
    finally:
        holder.kill()
        holder.wait()
    with Owner("Marvolanto Port 05", MODE_SEND) as sender:
        assert sender.send(b"\x90\x3c\x64") == busclient.OK


# A system exclusive message of 65538 bytes, in arguments short enough for the system to pass on.
TOO_LONG = ["F0" + "00" * 21845, "00" * 21845, "00" * 21846 + "F7"]

BAD_COMMAND_LINES = [
    pytest.param([], id="no arguments"),
    pytest.param(["frobnicate"], id="unknown command"),
    pytest.param(["send", "No Such Port", "90", "3C", "64"], id="send to an unknown port"),
    pytest.param(["send", VOICE_PORTS[0], "90", "3G", "64"], id="malformed hex"),
    pytest.param(["send", VOICE_PORTS[0], "9"], id="half a byte"),
    pytest.param(["send", VOICE_PORTS[0]], id="send without bytes"),
    pytest.param(["monitor"], id="monitor without ports"),
    pytest.param(["monitor", VOICE_PORTS[0], "No Such Port"], id="monitor an unknown port"),
    pytest.param(["add", OWNER], id="add without a name"),
    pytest.param(["add", OWNER, VOICE_PORTS[0]], id="add an existing port"),
    pytest.param(["remove", OWNER, "1"], id="remove a missing index"),
    pytest.param(["remove", OWNER, "-1"], id="remove a negative index"),
    pytest.param(["remove", OWNER, "first"], id="remove a non-number"),
    pytest.param(["list", OWNER, "extra"], id="list with two owners"),
    pytest.param(["send", VOICE_PORTS[0], *TOO_LONG], id="send more than 65536 bytes"),
    pytest.param(["add", OWNER, "Port\x1b[2J"], id="add a name with a control character"),
    pytest.param(["add", OWNER, "Port\tTab"], id="add a name with a tab"),
]


def bus_snapshot(bus_dir):
    files = sorted(os.path.relpath(os.path.join(folder, name), bus_dir)
                   for folder, folders, names in os.walk(bus_dir) for name in folders + names)
    return files, (bus_dir / "registry").read_text()


@pytest.mark.parametrize("arguments", BAD_COMMAND_LINES)
def test_bmidi_refuses_bad_input_with_status_2_and_leaves_the_bus_alone(bus_dir, arguments):
    with Owner(VOICE_PORTS[0], MODE_RECEIVE) as receiver:
        before = bus_snapshot(bus_dir)
        result = busclient.run_bmidi(*arguments)
        assert result.returncode == 2
        assert result.stdout == ""
        assert result.stderr.strip() != ""
        if arguments:
            assert len(result.stderr.splitlines()) == 1
        assert bus_snapshot(bus_dir) == before

        # Nothing reached the port: the next message it gets is the one sent now.
        assert busclient.run_bmidi("send", VOICE_PORTS[0], "F8").returncode == 0
        assert [message.data for message in receiver.wait_for(1)] == [b"\xf8"]


@pytest.mark.parametrize("command", ["list", "monitor", "send", "add", "remove"])
def test_every_command_explains_itself_and_touches_nothing(bus_dir, command):
    for flag in ("--help", "-h"):
        result = busclient.run_bmidi(command, flag)
        assert result.returncode == 0, result.stderr
        assert result.stdout.startswith(f"usage: bmidi {command}")
    assert not bus_dir.exists(), "asking for help does not make a bus"
    # An option after a command's own arguments asks for help too, rather than being one of them.
    assert busclient.run_bmidi("list", OWNER, "-h").stdout.startswith("usage: bmidi list")


def test_the_send_limit_is_named(bus_dir):
    result = busclient.run_bmidi("send", VOICE_PORTS[0], *TOO_LONG)
    assert result.returncode == 2
    assert "at most 65536 bytes" in result.stderr


def make_unusable(bus_dir):
    busclient.add_port(VOICE_PORTS[0])
    os.chmod(bus_dir, 0o777)


def damage_registry(bus_dir):
    busclient.add_port(VOICE_PORTS[0])
    (bus_dir / "registry").write_text("bmidi-registry 9 2\n1\tMarvolanto\tMarvolanto Port 01\t\n")


@pytest.mark.parametrize("spoil, reason", [
    pytest.param(make_unusable, "can be written by other users", id="a folder others can write"),
    pytest.param(damage_registry, "another version of the bus", id="a registry of another version"),
])
def test_bmidi_says_why_it_cannot_use_the_bus(bus_dir, spoil, reason):
    spoil(bus_dir)
    for arguments in (["list"], ["send", VOICE_PORTS[0], "90 3C 64"], ["add", OWNER, "New"], ["remove", OWNER, "0"],
                      ["monitor", VOICE_PORTS[0]]):
        result = busclient.run_bmidi(*arguments)
        assert result.returncode == 1, arguments
        assert result.stdout == ""
        assert reason in result.stderr and str(bus_dir) in result.stderr, (arguments, result.stderr)


def test_a_monitor_that_fell_behind_says_how_many_messages_it_lost(bus_dir):
    with Owner(VOICE_PORTS[0], MODE_SEND) as sender:
        monitor = Monitor(VOICE_PORTS[0])
        monitor.process.send_signal(signal.SIGSTOP)
        # Far more than a reader's queue holds, while the monitor is stopped.
        for number in range(5000):
            assert sender.send(bytes([0xA0, number >> 7, number & 0x7F])) == busclient.OK
        monitor.process.send_signal(signal.SIGCONT)
        # The loss is learnt with the next message that gets through: markers until one arrives.
        seen = []
        for marker in range(1, 500):
            sender.send(bytes([0xF2, 0, marker]))
            try:
                while not seen or not seen[-1].endswith(f"F2 00 {marker:02X}\n"):
                    seen.append(monitor.lines.get(timeout=0.05))
                break
            except queue.Empty:
                continue
        assert seen and "F2 00" in seen[-1]
        assert monitor.stop() == 0
        errors = monitor.process.stderr.read()
    lost = [line for line in errors.splitlines() if "messages lost" in line]
    assert lost and lost[0].startswith(f"bmidi: {VOICE_PORTS[0]}: ")

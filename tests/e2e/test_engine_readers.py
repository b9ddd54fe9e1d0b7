"""The engine in its own process keeps its timing whatever other programs do with its ports: a
reader that is slow, one stopped with SIGSTOP, or standard output that nobody reads cost only
themselves."""

import fcntl
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer
from enginehost import EngineHost

# A reader of a port in a process of its own that takes SECONDS over every message.
SLOW_READER = textwrap.dedent("""
    import sys, time
    sys.path.insert(0, sys.argv[1])
    import busclient
    pause = float(sys.argv[3])
    reader = busclient.Reader(sys.argv[2])
    reader.add = lambda data: time.sleep(pause)
    print("reading", flush=True)
    sys.stdin.read()
""")


class ChildReader:
    def __init__(self, port, seconds_per_message):
        self.process = subprocess.Popen(
            [sys.executable, "-c", SLOW_READER, os.path.dirname(__file__), port, str(seconds_per_message)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline() == "reading\n"

    def close(self):
        self.process.kill()
        self.process.wait()


@pytest.fixture
def engine_with_slow_readers_on_port_1(bus_dir):
    """The engine in bypass, with one reader of port 01 taking 5 ms per message and one stopped."""
    with EngineHost("--bypass") as engine:
        slow = ChildReader(VOICE_PORTS[0], 0.005)
        paused = ChildReader(VOICE_PORTS[0], 0.0)
        paused.process.send_signal(signal.SIGSTOP)
        try:
            yield engine
        finally:
            paused.process.send_signal(signal.SIGCONT)
            slow.close()
            paused.close()


# How long the fourth key is held: longer than the analysis window (--wait-time 10).
HOLD_SECONDS = 0.02


def numbered(number):
    """Polyphonic pressure: in bypass it leaves at once, like a note-on."""
    return bytes([0xA0, number >> 7 & 0x7F, number & 0x7F])


def test_a_slow_and_a_paused_reader_of_one_port_cost_the_other_ports_nothing(engine_with_slow_readers_on_port_1):
    engine = engine_with_slow_readers_on_port_1
    played = 3000
    with Reader(VOICE_PORTS[0]) as same_port, \
            Reader(VOICE_PORTS[1]) as other_port, Reader(VOICE_PORTS[31]) as last_port, Writer(LOOPBACK_PORT) as keys:
        for number in range(played):
            assert keys.write(numbered(number)) == 0
            if number % 100 == 99:
                # At the pace of the readers that keep up, so that only the slow ones fall behind.
                for reader in (same_port, other_port, last_port):
                    reader.wait_for(number + 1)
        for reader in (same_port, other_port, last_port):
            got = [m.data for m in reader.wait_for(played)]
            assert got == [numbered(n) for n in range(played)], f"{reader.port}: all, in order"
            assert reader.lost == 0

        code, out = engine.stop()
    assert code == 0
    assert "Marvolanto Port 01: a reader lost" in out, "the losses of the slow readers are logged"
    assert "Marvolanto Port 02: a reader lost" not in out


def test_standard_output_that_nobody_reads_never_stops_the_routing(bus_dir):
    # Three voices; a fourth key held through the analysis window while a full chord sounds writes
    # a diagnostic line each time: far more lines than the pipe and the engine's log hold.
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    try:
        with EngineHost("--voices", "3", "--route", "0:0,1:1,2:2", "--wait-time", "10", stdout=write_end) as engine, \
                Reader(VOICE_PORTS[0]) as top, Writer(LOOPBACK_PORT) as keys:
            os.close(write_end)
            write_end = None
            chords = 0
            for _ in range(150):
                for note in (60, 64, 67):
                    keys.write(bytes([0x90, note, 100]))
                chords += 1
                assert top.wait_for(2 * chords - 1)[-1].data == bytes([0x90, 67, 100]), "the chord was routed"
                for _ in range(3):
                    keys.write(bytes([0x90, 72, 100]))
                    time.sleep(HOLD_SECONDS)
                    keys.write(bytes([0x80, 72, 0]))
                for note in (60, 64, 67):
                    keys.write(bytes([0x80, note, 0]))
                assert top.wait_for(2 * chords)[-1].data[0] == 0x80
            assert chords == 150
            engine.process.send_signal(signal.SIGTERM)
            out = b""
            while chunk := os.read(read_end, 65536):
                out += chunk
            assert engine.process.wait(timeout=30) == 0
        text = out.decode()
        assert "Num Notes Playing == Num Voices == do nothing" in text
        assert "lines dropped (output not read)" in text, "what did not fit was counted"
        # The log's drop count may be written between them: only their order matters.
        shutting = [line for line in text.splitlines() if line.startswith("Shutting down")]
        assert shutting == ["Shutting down 1", "Shutting down 2", "Shutting down 3"]
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def test_a_flood_of_system_exclusive_in_bypass_leaves_the_engine_at_its_resting_size(bus_dir):
    # The bus's largest message, to every one of the 32 ports, with no reader on any of them.
    message = bytes([0xF0]) + bytes(n % 128 for n in range(65534)) + bytes([0xF7])
    with EngineHost("--bypass") as engine, Writer(LOOPBACK_PORT) as keys:
        rest = resident_kib(engine.process.pid)
        for _ in range(300):
            assert keys.write(message) == 0
        # Read from the end of the flood on: the marker comes after what the engine still had to read.
        with Reader(VOICE_PORTS[31]) as last_port:
            marker = bytes([0xB0, 7, 99])
            assert keys.write(marker) == 0
            deadline = time.monotonic() + 10
            while marker not in [m.data for m in last_port.messages]:
                assert time.monotonic() < deadline, "the engine is still busy with the flood"
                last_port.wait_for(len(last_port.messages) + 1)
        after = resident_kib(engine.process.pid)
        assert after < 2 * rest, f"resting at {rest} KiB, {after} KiB after the flood"
        code, _ = engine.stop()
    assert code == 0

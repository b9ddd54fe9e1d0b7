"""The engine between processes: a chord played into "Marvolanto Loopback" by one process is split
into voices by the engine in another and read from the output ports by a third party."""

import os
import subprocess
import time

import busclient
from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer
from enginehost import EngineHost

ANALYSIS_MS = 25


def ms(ns):
    return ns / 1e6


def test_a_chord_is_split_into_voices_in_pitch_order_and_released_after_the_analysis_time(bus_dir):
    with EngineHost("--voices", "3", "--route", "0:0,1:1,2:2", "--wait-time", str(ANALYSIS_MS)) as engine, \
            Reader(VOICE_PORTS[0]) as port1, Reader(VOICE_PORTS[1]) as port2, Reader(VOICE_PORTS[2]) as port3, \
            Writer(LOOPBACK_PORT) as keys:
        first_key = time.monotonic_ns()
        for note in (60, 64, 67):
            keys.write(bytes([0x90, note, 100]))
            time.sleep(0.004)

        ons = [port1.wait_for(1)[0], port2.wait_for(1)[0], port3.wait_for(1)[0]]
        assert [m.data for m in ons] == [bytes([0x90, 67, 100]), bytes([0x90, 64, 100]), bytes([0x90, 60, 100])]
        times = [m.time_ns for m in ons]
        assert ms(max(times) - min(times)) < 20, "the three note-ons leave together"
        assert ANALYSIS_MS - 2 <= ms(min(times) - first_key) < 250, "after the analysis window"

        released = {}
        for note in (60, 64, 67):
            released[note] = time.monotonic_ns()
            keys.write(bytes([0x80, note, 0]))
            time.sleep(0.004)

        for reader, note in ((port1, 67), (port2, 64), (port3, 60)):
            off = reader.wait_for(2)[1]
            assert off.data == bytes([0x80, note, 0])
            assert ANALYSIS_MS + 1 - 2 <= ms(off.time_ns - released[note]) < 250, "one analysis time + 1 ms later"

        code, out = engine.stop()
    assert code == 0
    assert "Shutting down 1\nShutting down 2\nShutting down 3\n" in out


def test_in_bypass_every_port_plays_the_input_unchanged(bus_dir):
    with EngineHost("--bypass") as engine, Reader(VOICE_PORTS[0]) as first, Reader(VOICE_PORTS[31]) as last, \
            Writer(LOOPBACK_PORT) as keys:
        keys.write(bytes([0x94, 61, 90]))
        assert first.wait_for(1)[0].data == bytes([0x94, 61, 90])
        assert last.wait_for(1)[0].data == bytes([0x94, 61, 90])
        assert engine.stop()[0] == 0


ARRANGEMENT = """<Arrangement NumVoices="1">
  <Row Index="0" Voices="0" Port="1">
    <Slot Index="0" Type="Transpose"><Param Name="CurrentTransposition" Value="12"/></Slot>
  </Row>
  <Row Index="1" Port="3">
    <Slot Index="2" Type="OnLoad">
      <Param Name="Row_0_State" Value="1"/><Param Name="Row_0_NameCcBoxSel" Value="1"/>
      <Param Name="Row_0_NoteBoxSel" Value="6"/><Param Name="Row_0_VeloBoxSel" Value="63"/>
    </Slot>
  </Row>
</Arrangement>
"""


def test_the_engine_host_plays_an_arrangement_given_as_a_file(bus_dir, tmp_path):
    path = tmp_path / "arrangement.xml"
    path.write_text(ARRANGEMENT)
    with EngineHost() as first:  # makes the ports, so they can be read from the start
        assert first.stop()[0] == 0

    with Reader(VOICE_PORTS[2]) as trigger_port, EngineHost("--arrangement", str(path)) as engine, \
            Reader(VOICE_PORTS[0]) as port1, Writer(LOOPBACK_PORT) as keys:
        sent = trigger_port.wait_for(1)
        assert [m.data for m in sent] == [bytes([0xB0, 7, 64])], "the Trigger loads"

        keys.write(bytes([0x90, 60, 100]))
        keys.write(bytes([0x80, 60, 0]))
        assert [m.data for m in port1.wait_for(2)] == [bytes([0x90, 72, 100]), bytes([0x80, 72, 0])]
        assert engine.stop()[0] == 0


def test_the_engine_host_refuses_arguments_environment_and_an_arrangement_that_are_not_utf8(bus_dir, tmp_path):
    host = busclient.binary("marvolanto-enginehost")
    for arguments in ([b"--input", b"keys \x80" + b"A" * 300], [b"--quickload", b"1=\xed\xa0\x80.xml"],
                      [b"--arrangement", b"\xc0\xaf.xml"]):
        done = subprocess.run([host, *arguments], capture_output=True, timeout=30)
        assert done.returncode == 2, arguments
        assert b"an argument is not UTF-8 text" in done.stderr, arguments

    done = subprocess.run([host], capture_output=True, timeout=30, env={**os.environ, "TMPDIR": b"/tmp/\xed\xa0\x80"})
    assert done.returncode == 2
    assert b"the environment variable TMPDIR is not UTF-8 text" in done.stderr

    path = tmp_path / "arrangement.xml"
    path.write_bytes(ARRANGEMENT.encode().replace(b'NumVoices="1"', b'NumVoices="1" Name="\x80"'))
    done = subprocess.run([host, "--arrangement", str(path)], capture_output=True, timeout=30)
    assert done.returncode == 2
    assert b"it is not a text file" in done.stderr

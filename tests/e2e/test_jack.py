"""The program's ports in JACK: the engine host with a JACK server of the test's own (jackd with the
dummy driver), read and played by a JACK client of the test."""

import re
import subprocess
import time

from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer
from enginehost import EngineHost
from jackserver import Probe, wait_until

CLIENT = "Marvolanto"
JACK_PORTS = [f"{CLIENT}:Port {number:02d}" for number in range(1, 33)]
JACK_LOOPBACK = f"{CLIENT}:Loopback"


def connected_probe(server, *sources):
    """A probe with one input per source, connected to it once the source exists."""
    probe = Probe(server, inputs=[f"in{i}" for i in range(len(sources))])
    for i, source in enumerate(sources):
        probe.connect(source, f"probe:in{i}")
    return probe


def test_the_ports_are_jack_midi_ports_and_a_chord_arrives_on_them_in_voice_order(bus_dir, jack_server):
    with EngineHost("--voices", "3", "--route", "0:0,1:1,2:2", "--wait-time", "10") as engine, \
            Writer(LOOPBACK_PORT) as keys:
        probe = connected_probe(jack_server, *JACK_PORTS[:3])
        with probe:
            outputs = probe.port_names(f"^{CLIENT}:", is_midi=True, is_output=True)
            assert outputs == JACK_PORTS
            wait_until(lambda: probe.port_names(f"^{CLIENT}:", is_midi=True, is_input=True) == [JACK_LOOPBACK],
                       what="the loopback input")

            for note in (60, 64, 67):
                keys.write(bytes([0x93, note, 100]))
            ons = [probe.wait_for(f"in{i}", 1)[0][1] for i in range(3)]
            # Voice 1 is the top note; every message leaving the processor is on channel 1.
            assert ons == [bytes([0x90, 67, 100]), bytes([0x90, 64, 100]), bytes([0x90, 60, 100])]

            for note in (60, 64, 67):
                keys.write(bytes([0x83, note, 0]))
            offs = [probe.wait_for(f"in{i}", 2)[1] for i in range(3)]
            assert [data for _, data in offs] == [bytes([0x80, 67, 0]), bytes([0x80, 64, 0]), bytes([0x80, 60, 0])]
            assert all(frame_off > frame_on for (frame_on, _), (frame_off, _) in
                       zip([probe.received(f"in{i}")[0] for i in range(3)], offs))
        code, out = engine.stop()
    assert code == 0
    assert 'JACK: client "Marvolanto" with MIDI outputs "Port 01" to "Port 32"' in out


def test_messages_keep_their_order_and_spacing_within_a_period(bus_dir, jack_server):
    with EngineHost("--bypass") as engine, Writer(LOOPBACK_PORT) as keys, Reader(VOICE_PORTS[0]) as bus:
        probe = connected_probe(jack_server, JACK_PORTS[0])
        with probe:
            # Messages about 3 ms apart, less than a period (5.3 ms): the frames between them on
            # JACK must match the time between their arrivals on the bus port, where putting a
            # period's messages together would make gaps of 0 and of a period.
            count = 40
            for i in range(count):
                keys.write(bytes([0xB0, 20, i]))
                time.sleep(0.003)
            arrived = probe.wait_for("in0", count)
            sent = bus.wait_for(count)
            assert [data for _, data in arrived] == [m.data for m in sent]
            frames = [frame for frame, _ in arrived]
            differences = sorted(
                abs((frames[i] - frames[i - 1]) * 1000 / 48000 - (sent[i].time_ns - sent[i - 1].time_ns) / 1e6)
                for i in range(1, count))
            # The bus side is stamped by a Python thread, which a busy machine makes late for many
            # messages: the lower quartile still tells spacing kept (errors of about 0.05 ms) from
            # spacing lost, where every gap is off by 2 ms or more (0 instead of 3 ms within a
            # period, 5.3 instead of 3 across one).
            assert differences[len(differences) // 4] < 0.5, differences
        assert engine.stop()[0] == 0


def test_a_jack_port_plays_exactly_what_its_bus_port_plays(bus_dir, jack_server):
    # Note-offs leave later than note-ons (the wait time): the last note-off is the marker.
    marker = bytes([0x80, 70, 0])
    with EngineHost("--bypass") as engine, Writer(LOOPBACK_PORT) as keys, Reader(VOICE_PORTS[6]) as bus:
        with connected_probe(jack_server, JACK_PORTS[6]) as probe:
            # A key struck again while held, its release, the release of a key never struck: the
            # ports' note rules change what reaches a port, and JACK must play the same.
            for message in ([0x90, 60, 100], [0x90, 60, 90], [0x80, 60, 0], [0x80, 61, 0], [0x90, 70, 1], marker):
                keys.write(bytes(message))
            on_bus = wait_until(lambda: marker in [m.data for m in bus.messages] and [m.data for m in bus.messages],
                                what="the marker on the bus port")
            on_jack = wait_until(lambda: marker in [d for _, d in probe.received("in0")] and
                                 [d for _, d in probe.received("in0")], what="the marker on the JACK port")
            assert on_jack == on_bus
            assert on_bus == [bytes(m) for m in ([0x90, 60, 100], [0x80, 60, 64], [0x90, 60, 90], [0x90, 70, 1],
                                                 [0x80, 60, 0])] + [marker]
        assert engine.stop()[0] == 0


def test_a_jack_source_selected_as_input_and_the_jack_loopback_play_into_the_engine(bus_dir, jack_server):
    with Probe(jack_server, outputs=["keys", "other"]) as player:
        with EngineHost("--bypass", "--input", "probe:keys (JACK)") as engine, Reader(VOICE_PORTS[4]) as bus:
            wait_until(lambda: player.client.get_port_by_name("probe:keys").connections, what="keys connected")
            assert [p.name for p in player.client.get_port_by_name("probe:keys").connections] == \
                [f"{CLIENT}:From probe:keys"]
            player.send("keys", [0x90, 62, 90])
            assert bus.wait_for(1)[0].data == bytes([0x90, 62, 90])

            # What another client plays into "Loopback" plays too (the engine host's loopback is on).
            player.connect("probe:other", JACK_LOOPBACK)
            player.send("other", [0x91, 50, 80], [0x81, 50, 0])
            assert [m.data for m in bus.wait_for(3)[1:]] == [bytes([0x91, 50, 80]), bytes([0x81, 50, 0])]
            assert engine.stop()[0] == 0


def test_a_killed_server_leaves_the_bus_playing_and_the_ports_return_with_the_next_server(bus_dir, jack_server):
    with EngineHost("--bypass") as engine, Writer(LOOPBACK_PORT) as keys, Reader(VOICE_PORTS[0]) as bus:
        connected_probe(jack_server, JACK_PORTS[0]).close()
        jack_server.kill()

        keys.write(bytes([0x90, 40, 1]))
        assert bus.wait_for(1)[0].data == bytes([0x90, 40, 1]), "the bus plays on without a server"

        jack_server.start()
        with connected_probe(jack_server, JACK_PORTS[0]) as probe:
            keys.write(bytes([0x90, 41, 2]))
            assert probe.wait_for("in0", 1)[0][1] == bytes([0x90, 41, 2])
            assert bus.wait_for(2)[1].data == bytes([0x90, 41, 2])
            assert wait_until(lambda: pretty_name(JACK_PORTS[0]), what="a name") == "Port 01"
            wait_until(lambda: (capture_latency(JACK_PORTS[0]) or (0, 0))[0] == 256, what="a latency")
        code, out = engine.stop()
    assert code == 0
    assert "JACK: the server has gone" in out
    assert out.count('JACK: client "Marvolanto"') == 2


def jack_tool(*command):
    return subprocess.run(list(command), capture_output=True, text=True, timeout=30).stdout


def pretty_name(port):
    listed = jack_tool("jack_property", "-p", "-l", port)
    found = re.search(r"key: http://jack\.org/metadata/pretty-name value: (.*) type: text/plain", listed)
    return found[1] if found else None


def capture_latency(port):
    found = re.search(r"port capture latency = \[ (\d+) (\d+) \]", jack_tool("jack_lsp", "-l", port))
    return (int(found[1]), int(found[2])) if found else None


def test_the_ports_tell_a_patchbay_their_instruments_and_their_latency(bus_dir, jack_server, tmp_path):
    arrangement = tmp_path / "arrangement.xml"
    arrangement.write_text('<Arrangement NumVoices="3">'
                           '<Row Index="0" Voices="0" Port="1" Name="Flute 1"/>'
                           '<Row Index="1" Voices="1" Port="1" Name="Oboe"/>'
                           '<Row Index="2" Voices="2" Port="2" Name="Name"/></Arrangement>')
    with EngineHost("--arrangement", str(arrangement), "--wait-time", "20") as engine:
        wait_until(lambda: pretty_name(JACK_PORTS[0]) == "Flute 1, Oboe", what="the instruments' names")
        assert pretty_name(JACK_PORTS[1]) == "Port 02", "an unnamed row names no instrument"
        # A period (256 frames) when nothing waits; 20 ms of Analysis Time (960 frames at 48 kHz)
        # more for a chord in poly mode.
        wait_until(lambda: capture_latency(JACK_PORTS[0]) == (256, 256 + 960), what="the poly latency")
        assert capture_latency(JACK_PORTS[31]) == (256, 256 + 960)
        assert engine.stop()[0] == 0
    with EngineHost("--voices", "1") as engine:
        # In mono a note leaves at once.
        wait_until(lambda: capture_latency(JACK_PORTS[0]) == (256, 256), what="the mono latency")
        assert wait_until(lambda: pretty_name(JACK_PORTS[0]), what="a name") == "Port 01"
        assert engine.stop()[0] == 0


def test_without_a_server_nothing_about_jack_is_said(bus_dir):
    with EngineHost("--bypass") as engine, Writer(LOOPBACK_PORT) as keys, Reader(VOICE_PORTS[0]) as bus:
        keys.write(bytes([0x90, 60, 1]))
        assert bus.wait_for(1)[0].data == bytes([0x90, 60, 1])
        engine.process.send_signal(2)
        out, err = engine.process.communicate(timeout=30)
    assert engine.process.returncode == 0
    assert not re.search("jack", out + err, re.IGNORECASE), out + err


def test_the_program_quits_while_the_server_hangs(bus_dir, jack_server):
    with EngineHost("--bypass") as engine, Writer(LOOPBACK_PORT) as keys, Reader(VOICE_PORTS[0]) as bus:
        connected_probe(jack_server, JACK_PORTS[0]).close()
        jack_server.pause()
        keys.write(bytes([0x90, 60, 1]))
        assert bus.wait_for(1)[0].data == bytes([0x90, 60, 1]), "a stopped server costs the bus nothing"
        started = time.monotonic()
        code, _ = engine.stop()
        assert code == 0
        assert time.monotonic() - started < 10

"""The windowed program, really started on a virtual display inside the test's own network
namespace: routing made by clicking, the main window's keys, the quit question, a second copy, the
manual written for the Help link."""

import os
import subprocess
import time
from pathlib import Path

import busclient
from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer
from desktop import Program


def play(keys, *notes):
    for note in notes:
        keys.write(bytes([0x90, note, 100]))


def release(keys, *notes):
    for note in notes:
        keys.write(bytes([0x80, note, 0]))


def note_ons(reader, count):
    return [m.data[1] for m in reader.wait_for(count) if m.data[0] & 0xF0 == 0x90 and m.data[2] > 0]


def test_routing_made_by_clicking_plays_a_chord_in_voices(program):
    layout = program.layout()
    assert (layout.width, layout.height) == (960, 568), "the window opens at its smallest size"

    program.click(layout.selector_button(3))
    for voice in range(3):
        program.click(layout.voice_button(voice, voice))

    with Reader(VOICE_PORTS[0]) as port1, Reader(VOICE_PORTS[1]) as port2, Reader(VOICE_PORTS[2]) as port3, \
            Writer(LOOPBACK_PORT) as keys:
        play(keys, 60, 64, 67)
        assert note_ons(port1, 1) == [67]
        assert note_ons(port2, 1) == [64]
        assert note_ons(port3, 1) == [60]
        release(keys, 60, 64, 67)
        for reader in (port1, port2, port3):
            assert reader.wait_for(2)[1].data[0] == 0x80

    # Clicking a lit button switches its voice off again.
    program.click(layout.voice_button(1, 1))
    with Reader(VOICE_PORTS[1]) as port2, Reader(VOICE_PORTS[0]) as port1, Writer(LOOPBACK_PORT) as keys:
        play(keys, 60, 64, 67)
        assert note_ons(port1, 1) == [67]
        release(keys, 60, 64, 67)
        # The release reaches port 01 a tick after anything the chord could have sent to port 02.
        assert port1.wait_for(2)[1].data[0] == 0x80
        assert port2.messages == []


def wait_for_message(reader, predicate, start=0, timeout=10.0):
    """The index of the first message from start on that matches, waiting for it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for index, message in enumerate(reader.messages[start:], start):
            if predicate(message.data):
                return index
        time.sleep(0.01)
    raise TimeoutError(f"{reader.port}: no matching message")


def is_reset(data):
    return data == bytes([0xB0, 123, 0])


def test_the_main_window_keys(program):
    layout = program.layout()
    program.click(layout.voice_button(0, 0))
    window = program.window

    with Reader(VOICE_PORTS[0]) as first, Reader(VOICE_PORTS[31]) as last, Writer(LOOPBACK_PORT) as keys:
        def heard(note):
            """Plays the note until port 01 sounds it: a key pressed just before may still be on
            its way to the program. The index of its note-on."""
            for _ in range(50):
                start = len(first.messages)
                play(keys, note)
                release(keys, note)
                try:
                    on = wait_for_message(first, lambda d: d == bytes([0x90, note, 100]), start, timeout=0.2)
                except TimeoutError:
                    continue
                wait_for_message(first, lambda d: d[0] == 0x80 and d[1] == note, on)
                return on
            raise TimeoutError(f"note {note} never sounded")

        def sounded(note, start, end):
            return any(m.data[0] == 0x90 and m.data[1] == note for m in first.messages[start:end])

        heard(60)

        # B: bypass (which silences the ports first) sends the input unchanged to all 32 ports.
        start = len(first.messages)
        program.screen.key(window, "b")
        wait_for_message(first, is_reset, start)
        play(keys, 62)
        wait_for_message(last, lambda d: d == bytes([0x90, 62, 100]))
        release(keys, 62)
        start = len(first.messages)
        program.screen.key(window, "b")
        wait_for_message(first, is_reset, start)
        heard(63)

        # Escape: power off silences everything until Escape switches it on again. The note played
        # while off reaches the engine before the one heard after, which marks its silence.
        start = len(first.messages)
        program.screen.key(window, "Escape")
        start = wait_for_message(first, is_reset, start) + 1
        play(keys, 64)
        release(keys, 64)
        program.screen.key(window, "Escape")
        assert not sounded(64, start, heard(65))

        # A digit sets the number of voices: with 2, a lone key goes to voice 2, which has no row;
        # a controller played after it reaches every voice, port 01 too, and marks its silence.
        program.screen.key(window, "2")
        for _ in range(50):
            start = len(first.messages)
            play(keys, 66)
            release(keys, 66)
            keys.write(bytes([0xB0, 7, 99]))
            marker = wait_for_message(first, lambda d: d == bytes([0xB0, 7, 99]), start)
            if not sounded(66, start, marker):
                break
        else:
            raise AssertionError("with two voices a lone key still sounds on voice 1")
        program.screen.key(window, "1")
        heard(67)

        # Tab switches to the Perform page; playing goes on.
        program.screen.key(window, "Tab")
        heard(68)


def ask_to_quit(program):
    """Closes the main window as a window manager would; returns the question's window."""
    screen = program.screen
    x0, y0, width, height = screen.geometry(program.window)
    for attempt in range(4):
        # On a bare X server a close request that comes before any pointer event the window saw
        # is lost before it reaches the program; a user's pointer has always been on the window
        # (its close button) first. A busy machine may take a few seconds to show the question.
        screen.move(x0 + width // 2 + attempt, y0 + height // 2)
        screen.request_close(program.window)
        try:
            return screen.find_window("^Quit Marvolanto\\?$", timeout=5.0)
        except TimeoutError:
            continue
    raise TimeoutError("the quit question never came")


def test_the_quit_question(program):
    screen = program.screen
    dialog = ask_to_quit(program)
    screen.key(dialog, "Escape")
    assert screen.window_gone(dialog)
    # Asked again, the program answers: Escape declined.
    dialog = ask_to_quit(program)
    screen.key(dialog, "Return")
    out, _ = program.process.communicate(timeout=30)
    assert program.process.returncode == 0
    shutting = [line for line in out.splitlines() if line.startswith("Shutting down")]
    assert shutting == ["Shutting down 1", "Shutting down 2", "Shutting down 3"]
    assert busclient.port_count() == 33, "the ports stay on the bus"


def test_a_second_copy_starts_and_adds_no_ports(program, screen, tmp_path):
    assert busclient.port_count() == 33
    second = Program(screen, tmp_path / "second-home")
    try:
        assert second.running()
        assert busclient.port_count() == 33
        code, out = second.stop()
        assert code == 0
        assert "Shutting down 3" in out
    finally:
        second.kill()
    assert program.running()


def test_the_manual_the_program_carries_is_written_at_start(program, tmp_path):
    carried = Path(__file__).resolve().parents[2] / "resources" / "Manual.pdf"
    written = tmp_path / "home" / ".config" / "Application Support" / "Quenfold" / "Marvolanto" / "Manual.pdf"
    assert written.read_bytes() == carried.read_bytes()


def test_an_argument_that_is_not_utf8_is_refused_before_the_framework_reads_it(tmp_path):
    # The framework's own reading of such an argument once wrote past a heap buffer.
    done = subprocess.run([busclient.binary("Marvolanto"), b"\x80" + b"A" * 3000], capture_output=True,
                          timeout=30, env={**os.environ, "HOME": str(tmp_path)})
    assert done.returncode == 2
    assert b"an argument is not UTF-8 text" in done.stderr


def test_a_home_that_is_not_utf8_is_refused_before_the_framework_reads_it(tmp_path):
    done = subprocess.run([busclient.binary("Marvolanto")], capture_output=True, timeout=30,
                          env={**os.environ, "HOME": os.fsencode(tmp_path) + b"/\x80" + b"A" * 3000})
    assert done.returncode == 2
    assert b"the environment variable HOME is not UTF-8 text" in done.stderr

"""The Perform page in the real program: the factory presets in the slots after the first start,
a slot clicked loads its preset, a slot clicked while a chord is held waits for the release, and
controller 31 picks a slot, with every note that sounded ended on its port."""

import time

import globalsave
from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer
from desktop import Program

FOUR_PARTS = "4 voices - 4 parts.xml"
UNISON = "1 voice - 4 parts (unison 8va).xml"
ALL_NOTES_OFF = (0xB0, 123)


def wait_until(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.01)
    return condition()


def note_ons(reader, start=0):
    return [m.data[1] for m in reader.messages[start:] if m.data[0] & 0xF0 == 0x90 and m.data[2] > 0]


def hanging(readers):
    """(port, note) of every note-on that no note-off or reset ended."""
    left = set()
    for port, reader in enumerate(readers, start=1):
        for message in reader.messages:
            status, data = message.data[0] & 0xF0, message.data
            if status == 0x90 and data[2] > 0:
                left.add((port, data[1]))
            elif status == 0x80 or (status == 0x90 and data[2] == 0):
                left.discard((port, data[1]))
    return sorted(left)


def resets(reader, start=0):
    return [i for i, m in enumerate(reader.messages) if i >= start and tuple(m.data[:2]) == ALL_NOTES_OFF]


def first_run_slots(screen, home):
    """Starts the program once with no settings file; returns the slot paths it stored."""
    program = Program(screen, home, first_run=True)
    try:
        assert wait_until(lambda: globalsave.settings_file(home).exists()), "the first start writes its file"
        program.stop()
    finally:
        program.kill()
    stored = globalsave.read(home)["QuickLoadPresets"]
    return {int(name[4:]): path for name, path in stored.items() if path}


def slot_of(slots, file_name):
    return next(slot for slot, path in slots.items() if path.endswith("/" + file_name))


def test_slots_load_at_once_wait_for_a_held_chord_and_follow_controller_31(screen, bus_dir, tmp_path):
    home = tmp_path / "home"
    slots = first_run_slots(screen, home)
    assert sorted(slots) == [0, 4, 5, 6, 8, 9, 12], slots
    four, unison = slot_of(slots, FOUR_PARTS), slot_of(slots, UNISON)

    globalsave.write(home, loopback=True, slots=slots)
    program = Program(screen, home)
    readers = [Reader(port) for port in VOICE_PORTS[:8]]
    try:
        layout = program.layout()
        program.click((10, layout.height // 2))
        # The program takes its X events in order: the Tab has switched pages before the click.
        program.screen.key(program.window, "Tab")

        with Writer(LOOPBACK_PORT) as keys:
            def chord(notes, on):
                for note in notes:
                    keys.write(bytes([0x90 if on else 0x80, note, 100 if on else 0]))

            # A click with the hands free loads at once: a chord goes to ports 01 to 04.
            program.click(layout.perform_slot(four))
            wait_until(lambda: resets(readers[0]))
            starts = [len(r.messages) for r in readers]
            chord([60, 64, 67, 72], True)
            assert wait_until(lambda: all(note_ons(r, s) for r, s in zip(readers[:4], starts)))
            assert [note_ons(r, s) for r, s in zip(readers[:4], starts)] == [[72], [67], [64], [60]]

            # Held: the click on the unison slot waits. No reset reaches the ports while the keys
            # are down; a controller played after the click marks that.
            start = len(readers[0].messages)
            program.click(layout.perform_slot(unison))
            program.screenshot(tmp_path / "waiting.png")
            keys.write(bytes([0xB0, 7, 99]))
            assert wait_until(lambda: any(m.data == bytes([0xB0, 7, 99]) for m in readers[0].messages[start:]))
            assert not resets(readers[0], start), "a preset was loaded under the held chord"

            # The release loads it: the ports are silenced and one key above the poly range (the
            # melody split) now plays on four ports.
            chord([60, 64, 67, 72], False)
            assert wait_until(lambda: resets(readers[0], start))
            starts = [len(r.messages) for r in readers]
            chord([72], True)
            assert wait_until(lambda: len([r for r, s in zip(readers, starts) if note_ons(r, s)]) == 4)
            chord([72], False)

            # Controller 31 through the loopback port, held and released like a click.
            chord([55, 59], True)
            start = len(readers[0].messages)
            keys.write(bytes([0xB0, 31, four]))
            keys.write(bytes([0xB0, 7, 98]))
            assert wait_until(lambda: any(m.data == bytes([0xB0, 7, 98]) for m in readers[0].messages[start:]))
            assert not resets(readers[0], start)
            chord([55, 59], False)
            assert wait_until(lambda: resets(readers[0], start))
            starts = [len(r.messages) for r in readers]
            chord([60, 64, 67, 72], True)
            assert wait_until(lambda: all(note_ons(r, s) for r, s in zip(readers[:4], starts)))
            chord([60, 64, 67, 72], False)

            keys.write(bytes([0xB0, 7, 97]))
            assert wait_until(lambda: any(m.data == bytes([0xB0, 7, 97]) for m in readers[0].messages))
            assert wait_until(lambda: not hanging(readers)), hanging(readers)
    finally:
        for reader in readers:
            reader.close()
        program.kill()

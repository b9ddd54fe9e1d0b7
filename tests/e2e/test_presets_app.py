"""Presets in the real program: saved with Ctrl+S on a fresh start, a factory preset opened with
Ctrl+O and heard on the ports as it routes, the preset bar showing what was loaded."""

import time

from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer

PRESETS = ".config/Application Support/Quenfold/Marvolanto/Presets"
# Where the framework's file dialog (600 x 500) has its file name field and its Open or Save
# button, from its bottom right corner.
FILE_FIELD_FROM_BOTTOM = 65
BUTTON_FROM_RIGHT, BUTTON_FROM_BOTTOM = 58, 25


def wait_for_file(path, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if path.exists() and path.stat().st_size > 0:
            return
        time.sleep(0.05)
    raise TimeoutError(f"{path} was never written")


def note_ons(reader):
    return [m.data[1] for m in reader.messages if m.data[0] & 0xF0 == 0x90 and m.data[2] > 0]


def wait_for_note_on(reader, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if note_ons(reader):
            return True
        time.sleep(0.01)
    return False


def answer_file_dialog(program, title, text):
    """Types a file name into the dialog titled so and clicks its Open or Save button."""
    screen = program.screen
    dialog = screen.find_window(title)
    x, y, width, height = screen.geometry(dialog)
    screen.click(x + width / 2, y + height - FILE_FIELD_FROM_BOTTOM)
    screen.xdotool("type", "--delay", 20, text)
    screen.click(x + width - BUTTON_FROM_RIGHT, y + height - BUTTON_FROM_BOTTOM)
    assert screen.window_gone(dialog)


def focus(program):
    """A click on the empty band left of the preset bar gives the main window the keys."""
    layout = program.layout()
    program.click((10, layout.height // 2))


def test_ctrl_s_on_a_fresh_start_asks_for_a_name_and_writes_the_file(program, tmp_path):
    focus(program)
    program.screen.key(program.window, "ctrl+s")
    answer_file_dialog(program, "Save Preset As", "Evening")

    saved = tmp_path / "home" / PRESETS / "Evening.xml"
    wait_for_file(saved)
    text = saved.read_bytes()
    assert text.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<SaveTree PresetName="Evening">\r\n')
    assert b'NumActiveVoices="1"' in text and text.endswith(b"</SaveTree>\r\n")


def test_ctrl_o_of_a_factory_preset_routes_a_chord_as_it_says(program, tmp_path):
    factory = tmp_path / "home" / PRESETS / "Factory Presets" / "4 voices - 4 parts.xml"
    assert factory.exists(), "the factory presets are installed at the first start"
    focus(program)
    program.screen.key(program.window, "ctrl+o")
    answer_file_dialog(program, "Load Preset", str(factory))
    program.screen.screenshot(tmp_path / "loaded.png")

    readers = [Reader(port) for port in VOICE_PORTS[:4]]
    try:
        chord = [60, 64, 67, 72]
        with Writer(LOOPBACK_PORT) as keys:
            # The load answers with a reset on every port; the chord is played once it has come.
            for note in chord:
                keys.write(bytes([0x90, note, 100]))
            heard = [wait_for_note_on(reader) for reader in readers]
            for note in chord:
                keys.write(bytes([0x80, note, 0]))
        # Voice 1 is the top note: rows 0 to 3 play voices 1 to 4 on ports 01 to 04.
        notes = [note_ons(reader) for reader in readers]
        assert notes == [[72], [67], [64], [60]], (notes, heard)
    finally:
        for reader in readers:
            reader.close()

    _, out = program.stop()
    assert f"Preset loaded: {factory} | 4 |" in out

"""Plug-ins in the real program: added through a row's slot menu, edited in their editor, heard on
the row's port."""

import time

from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer

ADD_TRANSPOSER, ADD_REPEATER = 1, 2


def add_plugin(app, layout, row, item):
    """Picks an item of the empty slot's menu ("Add Transposer", "Add Repeater", "Add Trigger");
    the new plug-in's editor opens."""
    app.click(layout.plugin_slot(row, 0))
    app.screen.xdotool("key", "--delay", 50, *(["Down"] * item), "Return")
    time.sleep(0.3)


def test_a_transposer_added_from_the_slot_menu_shifts_the_rows_notes(program):
    layout = program.layout()
    program.click(layout.voice_button(0, 0))
    add_plugin(program, layout, 0, ADD_TRANSPOSER)
    program.click(layout.transposer_plus_twelve())
    program.screen.key(program.window, "Escape")  # closes the editor, the plug-in stays

    with Reader(VOICE_PORTS[0]) as port, Writer(LOOPBACK_PORT) as keys:
        keys.write(bytes([0x90, 60, 100]))
        keys.write(bytes([0x80, 60, 0]))
        messages = port.wait_for(2)
    assert [m.data for m in messages] == [bytes([0x90, 72, 100]), bytes([0x80, 72, 0])]


def test_a_repeater_repeats_a_held_key_at_its_tempo(program):
    layout = program.layout()
    program.click(layout.voice_button(0, 0))
    add_plugin(program, layout, 0, ADD_REPEATER)
    program.screen.key(program.window, "Escape")

    with Reader(VOICE_PORTS[0]) as port, Writer(LOOPBACK_PORT) as keys:
        keys.write(bytes([0x90, 60, 100]))
        port.wait_for(1)
        time.sleep(1.7)
        keys.write(bytes([0x80, 60, 0]))
        time.sleep(0.6)
        ons = [m for m in port.messages if m.data[0] == 0x90 and m.data[2] > 0]

    assert all(m.data[1] == 60 for m in ons)
    assert len(ons) >= 4, "120 bpm quarter notes: one every 500 ms while held"
    gaps_ms = [(b.time_ns - a.time_ns) / 1e6 for a, b in zip(ons, ons[1:])]
    assert all(450 < gap < 550 for gap in gaps_ms), gaps_ms

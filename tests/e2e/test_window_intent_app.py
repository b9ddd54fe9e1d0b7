"""The window does only what the musician asks, tried on the real program: the shortcuts keep
working after every edit and at start, a second right-click never picks a port, Tab adds nothing,
disabled buttons look disabled, an empty tempo keeps the Repeater playing, the keyboard's zone
colours follow the routing, and the bypass veil stays below an open editor."""

import time

import pytest

from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer
from desktop import shot

ADD_TRANSPOSER, ADD_REPEATER = 1, 2
CHORD = (60, 64, 67)
LOW = (0xE8, 0x80, 0x2A)
MEL = (0xA3, 0x5E, 0xE6)
NORMAL = (0x5A, 0xA8, 0xF5)
BYPASS = (0xE9, 0xB2, 0x3C)
RESET = bytes([0xB0, 123, 0])


def press(program, *keys):
    """Keys as the musician types them into the window that has the focus."""
    program.screen.xdotool("key", "--delay", 40, *keys)
    time.sleep(0.2)


def focus_and_press(program, *keys):
    program.screen.key(program.window, *keys)
    time.sleep(0.2)


def route_three_voices(program, layout):
    for voice in range(3):
        program.click(layout.voice_button(voice, voice))


def note_on_reaches(reader, note, start=0, timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if any(m.data[0] & 0xF0 == 0x90 and m.data[1] == note and m.data[2] > 0 for m in reader.messages[start:]):
            return True
        time.sleep(0.01)
    return False


def assert_three_voices(what):
    """A chord of three keys sounds one key on each of ports 01 to 03."""
    with Reader(VOICE_PORTS[0]) as port1, Reader(VOICE_PORTS[1]) as port2, Reader(VOICE_PORTS[2]) as port3, \
            Writer(LOOPBACK_PORT) as keys:
        for note in CHORD:
            keys.write(bytes([0x90, note, 100]))
        heard = [note_on_reaches(port, note) for port, note in ((port1, 67), (port2, 64), (port3, 60))]
        for note in CHORD:
            keys.write(bytes([0x80, note, 0]))
        assert heard == [True, True, True], f"{what}: the digit 3 did not set three voices"


def wait_until(condition, timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.01)
    return False


def add_plugin(program, layout, row, item):
    program.click(layout.plugin_slot(row, 0))
    program.screen.xdotool("key", "--delay", 50, *(["Down"] * item), "Return")
    time.sleep(0.3)


# Shortcuts ----------------------------------------------------------------------------------------

def test_at_start_the_digit_keys_work_before_any_click(program):
    layout = program.layout()
    focus_and_press(program, "3")
    route_three_voices(program, layout)
    assert_three_voices("at start")


def name_row_and_return(program, layout):
    program.click(layout.name_label(0))
    press(program, "ctrl+a", "S", "t", "r", "Return")


def transposer_value_and_return(program, layout):
    add_plugin(program, layout, 5, ADD_TRANSPOSER)
    program.click(layout.transposer_value())
    press(program, "ctrl+a", "5", "Return")


def repeater_background_click(program, layout):
    add_plugin(program, layout, 5, ADD_REPEATER)
    program.click(layout.repeater_point(0.3, 0.59))


@pytest.mark.parametrize("edit", [name_row_and_return, transposer_value_and_return, repeater_background_click],
                         ids=lambda edit: edit.__name__)
def test_the_shortcuts_work_after_an_edit_ends(program, edit):
    layout = program.layout()
    route_three_voices(program, layout)
    edit(program, layout)
    press(program, "3")
    assert_three_voices(edit.__name__)


def test_tab_adds_no_plugin(program):
    layout = program.layout()
    program.click(layout.voice_button(0, 0))
    # Typed fast, as a musician does: the keys arrive before the window settles anything else.
    program.screen.xdotool("key", "--delay", 0, "Tab", "Return", "Down")
    time.sleep(0.3)
    with Reader(VOICE_PORTS[0]) as port1:
        # With no editor open, Escape switches the power off, which silences the ports at once.
        press(program, "Escape")
        assert wait_until(lambda: any(m.data == RESET for m in port1.messages)), "an editor was open"
    press(program, "Escape")


# Clicks -------------------------------------------------------------------------------------------

def port_of_row(program, layout, row, y=None):
    """Routes the row at a height of the matrix to voice 1, plays a key and answers which port
    sounds it; then takes the routing back."""
    x, row_y = layout.voice_button(row, 0)
    point = (x, row_y if y is None else y)
    program.click(point)
    readers = [Reader(name) for name in VOICE_PORTS]
    try:
        with Writer(LOOPBACK_PORT) as keys:
            keys.write(bytes([0x90, 72, 100]))
            keys.write(bytes([0x80, 72, 0]))
            deadline = time.monotonic() + 5.0
            while time.monotonic() < deadline:
                sounding = [i + 1 for i, r in enumerate(readers) if any(m.data[0] == 0x90 for m in r.messages)]
                if sounding:
                    return sounding
                time.sleep(0.01)
            return []
    finally:
        for reader in readers:
            reader.close()
        program.click(point)


def test_a_second_right_click_closes_the_port_list_and_keeps_the_port(program, tmp_path):
    layout = program.layout()
    program.right_click(layout.port_box(5), settle=0.5)
    shot(program, tmp_path, "port-list-open")
    program.right_click(layout.port_box(5), settle=0.5)
    shot(program, tmp_path, "port-list-closed")
    assert port_of_row(program, layout, 5) == [6]

    # A left click in the list still chooses: the list lies over the box with port 11 under the
    # pointer, so two items further down is port 13.
    program.right_click(layout.port_box(5), settle=0.5)
    x, y = layout.port_box(5)
    program.click((x, y + 2 * round(layout.port_box_size[1])), settle=0.5)
    assert port_of_row(program, layout, 5) == [13]


def test_tab_in_a_name_scrolls_the_next_row_into_view(program):
    layout = program.layout()
    last = layout.visible_rows - 1
    program.click(layout.name_label(last))
    press(program, "Tab", "Tab", "X", "Return")
    bottom = layout.rows_bottom - layout.row_height / 2
    assert port_of_row(program, layout, 0, y=bottom) == [last + 3], "row being named is not in view"


def test_an_empty_tempo_keeps_the_last_tempo(program, tmp_path):
    layout = program.layout()
    program.click(layout.voice_button(0, 0))
    add_plugin(program, layout, 0, ADD_REPEATER)
    field = layout.repeater_tempo()
    _, _, width, height = layout.repeater_bounds
    box = (field[0] - 0.05 * width, field[1] - 0.03 * height, 0.1 * width, 0.06 * height)
    before = program.region(shot(program, tmp_path, "tempo-before"), *box)
    program.click(field)
    press(program, "ctrl+a", "BackSpace", "Return")
    after = program.region(shot(program, tmp_path, "tempo-after"), *box)
    assert after == before, "the field does not show the last tempo again"
    press(program, "Escape")

    with Reader(VOICE_PORTS[0]) as port, Writer(LOOPBACK_PORT) as keys:
        keys.write(bytes([0x90, 60, 100]))
        deadline = time.monotonic() + 3.0
        while time.monotonic() < deadline and sum(m.data[0] == 0x90 for m in port.messages) < 2:
            time.sleep(0.01)
        keys.write(bytes([0x80, 60, 0]))
        assert sum(m.data[0] == 0x90 for m in port.messages) >= 2, "the row stopped repeating"


def test_keyboard_zones_follow_the_routing_at_the_range_ends(program, tmp_path):
    layout = program.layout()
    program.click(layout.voice_button(0, 0))
    program.click(layout.split_column_button(1, 0))
    program.click(layout.split_column_button(2, 1))
    program.click(layout.split_switch(0))
    program.click(layout.split_switch(1))

    def lit_colour(note, name):
        """Holds the key on the input; its colour on screen and the port that sounds it."""
        with Writer(LOOPBACK_PORT) as keys, Reader(VOICE_PORTS[0]) as p1, Reader(VOICE_PORTS[1]) as p2, \
                Reader(VOICE_PORTS[2]) as p3:
            keys.write(bytes([0x90, note, 100]))
            deadline = time.monotonic() + 5.0
            ports = []
            while time.monotonic() < deadline and not ports:
                ports = [i + 1 for i, r in enumerate((p1, p2, p3)) if any(m.data[0] == 0x90 for m in r.messages)]
                time.sleep(0.01)
            time.sleep(0.2)
            colour = program.colour_at(shot(program, tmp_path, name), layout.white_key(note))
            keys.write(bytes([0x80, note, 0]))
            time.sleep(0.2)
            return colour, ports

    # One voice: the range's own ends play on the voice.
    assert lit_colour(36, "mono-36") == (NORMAL, [1])
    assert lit_colour(84, "mono-84") == (NORMAL, [1])
    assert lit_colour(35, "mono-35") == (LOW, [2])
    # Three voices: the start note goes to Low and the end note to Mel.
    press(program, "3")
    assert lit_colour(36, "poly-36") == (LOW, [2])
    assert lit_colour(84, "poly-84") == (MEL, [3])


def test_bypass_stays_below_an_open_editor(program, tmp_path):
    layout = program.layout()
    program.click(layout.voice_button(0, 0))
    add_plugin(program, layout, 0, ADD_TRANSPOSER)
    plain = shot(program, tmp_path, "editor")
    press(program, "b")
    time.sleep(0.3)
    bypassed = shot(program, tmp_path, "editor-bypass")

    # The editor looks the same with bypass on: nothing is drawn over it.
    centre = (layout.width / 2, layout.height / 2)
    editor = (centre[0] - 40, centre[1] - 0.3 * layout.transposer_height, 80, 10)
    assert program.region(bypassed, *editor) == program.region(plain, *editor)

    # The "BYPASS" sign shows beside the editor.
    rows = program.region(bypassed, 0, layout.menu_bar_height, layout.width,
                          layout.height - layout.menu_bar_height - layout.keyboard_height)
    accent = sum(1 for row in rows for c in row if all(abs(a - b) < 40 for a, b in zip(c, BYPASS)))
    assert accent > 200, "the bypass sign is hidden"

    # A click beside the editor closes it and leaves bypass on.
    program.click((30, layout.height / 2))
    with Reader(VOICE_PORTS[31]) as last, Writer(LOOPBACK_PORT) as keys:
        keys.write(bytes([0x90, 50, 100]))
        keys.write(bytes([0x80, 50, 0]))
        assert last.wait_for(1)[0].data == bytes([0x90, 50, 100])
    with Reader(VOICE_PORTS[0]) as port1:
        press(program, "Escape")  # with the editor closed, Escape switches power off
        assert wait_until(lambda: any(m.data == RESET for m in port1.messages)), "an editor was still open"

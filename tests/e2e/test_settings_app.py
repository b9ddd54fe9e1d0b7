"""The settings page in the real program: opened by its button, a typed Analysis Time reaches the
engine (a key waits 80 ms for its analysis window instead of 25 ms), the loopback
switch clicked on warns and plays, and an input held by another program shows the error dialog."""

import time

import globalsave
from busclient import LOOPBACK_PORT, MODE_RECEIVE, MODE_SEND, VOICE_PORTS, Owner, Reader, Writer
from desktop import Program, shot
from settingspage import SettingsLayout

PANEL = (0x2F, 0x33, 0x39)
ACCENT = (0x32, 0x81, 0xF0)
# Sorted first among the inputs, ahead of any device the machine has.
TEST_KEYS = "Aardvark Keys"


def wait_until(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def close_to(colour, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def open_settings(program, tmp_path):
    layout = program.layout()
    x, y, width, height = layout.menu_button("settings")
    program.click((x + width / 2, y + height / 2))
    page = SettingsLayout(layout.width, layout.height)
    assert wait_until(lambda: settings_shown(program, tmp_path, page)), "the settings page did not open"
    return page


def settings_shown(program, tmp_path, page, name="settings"):
    return close_to(program.colour_at(shot(program, tmp_path, name), page.inside()), PANEL)


def device_listed(program, tmp_path, page, index):
    """Some text shows in the row (white at 70 %)."""
    x, y, width, _ = page.selector
    _, row_y = page.device_row(index)
    rows = program.region(shot(program, tmp_path, "devices"), x + 0.1 * width, row_y - 4, 0.3 * width, 8)
    return any(min(c) > 150 for row in rows for c in row)


def check_box(program, path, page, index):
    """The colour of a device row's check box, above and left of its tick."""
    x, _, width, _ = page.selector
    _, y = page.device_row(index)
    return program.colour_at(path, (x + 0.035 * width - 2.5, y - 2.5))


def test_a_typed_analysis_time_reaches_the_engine(screen, bus_dir, tmp_path):
    with Owner(TEST_KEYS, MODE_SEND, owner="Test") as keys:
        program = Program(screen, tmp_path / "home", loopback=False)
        try:
            layout = program.layout()
            # Two voices, both on row 1: a key plays on port 01 whichever voice it gets.
            screen.key(program.window, "2")
            program.click(layout.voice_button(0, 0))
            program.click(layout.voice_button(0, 1))

            page = open_settings(program, tmp_path)
            assert wait_until(lambda: device_listed(program, tmp_path, page, 0)), "the test's keys are not listed"
            program.click(page.device_row(0))
            assert close_to(check_box(program, shot(program, tmp_path, "device-on"), page, 0), ACCENT)

            def analysis_delay():
                """Seconds from a key's note-on to its note-on on port 01: the analysis window."""
                with Reader(VOICE_PORTS[0]) as port1:
                    sent = time.monotonic_ns()
                    keys.send(bytes([0x90, 60, 100]))
                    arrived = port1.wait_for(1)[0].time_ns
                    keys.send(bytes([0x80, 60, 0]))
                    port1.wait_for(2)
                    return (arrived - sent) / 1e9

            # A key is held back until its analysis window ends: 25 ms at first (the bound leaves
            # a busy machine 35 ms), and 80 ms (less the part of a tick the key came in) once 80
            # is typed.
            before = analysis_delay()
            assert before < 0.060

            program.click(page.value_box(4))
            screen.xdotool("key", "--delay", 40, "8", "0", "Return")
            # The typed value has reached the settings once the settings file holds it.
            assert wait_until(lambda: globalsave.read(tmp_path / "home")["PolySettings"]["WaitTime"] == "80.0")
            shot(program, tmp_path, "analysis-time-80")
            after = analysis_delay()
            assert after > 0.078, f"{before * 1000:.1f} ms before, {after * 1000:.1f} ms after"

            # Escape closes the page and leaves the power on: the keys still play.
            screen.xdotool("key", "Escape")
            assert wait_until(lambda: not settings_shown(program, tmp_path, page, "closed")), "Escape left it open"
            with Reader(VOICE_PORTS[0]) as port1:
                keys.send(bytes([0x90, 72, 100]))
                assert port1.wait_for(1)[0].data[1] == 72
                keys.send(bytes([0x80, 72, 0]))
                port1.wait_for(2)
        finally:
            program.kill()


def test_the_loopback_switch_clicked_on_warns_and_plays(screen, bus_dir, tmp_path):
    program = Program(screen, tmp_path / "home", loopback=False)
    try:
        layout = program.layout()
        program.click(layout.voice_button(0, 0))
        page = open_settings(program, tmp_path)
        program.click(page.loopback(0.15))
        warning = screen.find_window("^Loopback Warning$")
        time.sleep(0.3)
        shot(program, tmp_path, "loopback-warning")
        screen.key(warning, "Return")
        assert screen.window_gone(warning), "Return left the warning open"

        # A click beside the panel closes the page.
        program.click(page.outside())
        assert wait_until(lambda: not settings_shown(program, tmp_path, page, "closed")), "the page stayed open"
        with Reader(VOICE_PORTS[0]) as port1, Writer(LOOPBACK_PORT) as keys:
            keys.write(bytes([0x90, 64, 100]))
            keys.write(bytes([0x80, 64, 0]))
            assert [m.data for m in port1.wait_for(2)] == [bytes([0x90, 64, 100]), bytes([0x80, 64, 0])]
    finally:
        program.kill()


def test_an_input_another_program_holds_shows_the_error_dialog(screen, bus_dir, tmp_path):
    # The other program receives on its port: nobody else may use it meanwhile.
    with Owner(TEST_KEYS, MODE_RECEIVE, owner="Test"):
        program = Program(screen, tmp_path / "home", loopback=False)
        try:
            page = open_settings(program, tmp_path)
            assert wait_until(lambda: device_listed(program, tmp_path, page, 0)), "the held port is not listed"
            before = check_box(program, shot(program, tmp_path, "held-listed"), page, 0)
            program.click(page.device_row(0))
            dialog = screen.find_window("^Unable to activate Input$")
            time.sleep(0.3)
            shot(program, tmp_path, "device-error")
            screen.key(dialog, "Return")
            assert screen.window_gone(dialog), "Return left the dialog open"
            assert wait_until(lambda: check_box(program, shot(program, tmp_path, "held-after"), page, 0) == before), \
                "the row stays switched on"
            assert program.running()
        finally:
            program.kill()


def test_a_setting_changed_on_the_page_survives_kill_9(screen, bus_dir, tmp_path):
    """The settings file follows a change within about two seconds, so a crash right after keeps
    it: the next start shows the typed Analysis Time."""
    home = tmp_path / "home"
    program = Program(screen, home)
    try:
        page = open_settings(program, tmp_path)
        program.click(page.value_box(4))
        screen.xdotool("key", "--delay", 40, "6", "0", "Return")
        assert wait_until(lambda: globalsave.read(home)["PolySettings"]["WaitTime"] == "60.0", timeout=5.0), \
            "the change never reached the file"
    finally:
        program.kill()

    assert globalsave.read(home)["PolySettings"]["WaitTime"] == "60.0"
    program = Program(screen, home)
    try:
        page = open_settings(program, tmp_path)
        assert wait_until(lambda: globalsave.read(home)["PolySettings"]["WaitTime"] == "60.0")
        shot(program, tmp_path, "after-restart")
    finally:
        program.stop()
    assert globalsave.read(home)["PolySettings"]["WaitTime"] == "60.0", "the restarted program lost the value"

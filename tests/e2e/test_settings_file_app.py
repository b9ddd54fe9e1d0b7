"""The settings file and the update check in the real program: what GlobalSave.xml holds reaches
the engine and comes back at exit, the first run's file is whole even after kill -9, and the menu
bar's strip names a newer version served from this test's own web server."""

import http.server
import threading
import time

import globalsave
from busclient import LOOPBACK_PORT, MODE_SEND, VOICE_PORTS, Owner, Reader, Writer
from desktop import Program

CHILDREN = ["MidiInputSelector_ActiveInputs", "LoopBackState", "HumanizerSettings", "PolySettings",
            "ZoomSettings", "QuickLoadPresets", "SplitraRemote", "JackConnections"]
ACCENT = (0x32, 0x81, 0xF0)


def wait_until(condition, timeout=15.0, what="the condition"):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(f"{what} never came")
        time.sleep(0.05)


def reaches(port, send, note):
    """Plays the note until the port sounds it: an input is opened a moment after the start."""
    def heard():
        send(bytes([0x90, note, 100]))
        send(bytes([0x80, note, 0]))
        return any(m.data == bytes([0x90, note, 100]) for m in port.messages)
    wait_until(heard, what=f"note {note}")


def close_to(text, value, tolerance=1e-6):
    return abs(float(text) - value) < tolerance


def test_every_stored_value_comes_back_at_a_normal_exit(screen, bus_dir, tmp_path):
    home = tmp_path / "home"
    preset = tmp_path / "Strings & Brass.xml"
    preset.write_text("<SaveTree/>")
    with Owner("Round Trip Keys", MODE_SEND, owner="Tester") as keys:
        globalsave.write(home, loopback=True, inputs=["Round Trip Keys"], humanizer=(0.25, 0.5, 0.75, 1.0),
                         wait_time=80, memory_reset=4321, zoom=0.036, window=(0.6, 0.75), slots={3: preset})
        program = Program(screen, home)
        try:
            # In bypass every input message reaches port 01 as it came: the stored input and the
            # loopback were both opened.
            program.screen.key(program.window, "b")
            with Reader(VOICE_PORTS[0]) as port1, Writer(LOOPBACK_PORT) as loopback:
                reaches(port1, keys.send, 61)
                reaches(port1, loopback.write, 62)
            code, _ = program.stop()
            assert code == 0
        finally:
            program.kill()

    saved = globalsave.read(home)
    assert list(saved) == CHILDREN
    assert saved["MidiInputSelector_ActiveInputs"] == {"Input_0": "Round Trip Keys"}
    assert saved["LoopBackState"] == {"State": "1"}
    humanizer = saved["HumanizerSettings"]
    for name, value in zip(("NoteTiming", "NoteVelo", "CCTiming", "CCValue"), (0.25, 0.5, 0.75, 1.0)):
        assert close_to(humanizer[name], value), (name, humanizer)
    assert saved["PolySettings"] == {"WaitTime": "80.0", "MemoryResetTime": "4321.0"}
    zoom = saved["ZoomSettings"]
    assert close_to(zoom["Zoom"], 0.036) and close_to(zoom["WindowSizeX"], 0.6) and close_to(zoom["WindowSizeY"], 0.75)
    slots = saved["QuickLoadPresets"]
    assert len(slots) == 100 and slots["QLP_3"] == str(preset)
    assert [name for name, path in slots.items() if path] == ["QLP_3"]
    assert saved["SplitraRemote"] == {"CurrentPort": "45454"}


def test_the_first_run_writes_a_whole_file_at_once_that_kill_9_cannot_spoil(screen, bus_dir, tmp_path):
    home = tmp_path / "home"
    path = globalsave.settings_file(home)
    program = Program(screen, home, first_run=True)
    try:
        wait_until(path.exists, what="GlobalSave.xml")
        program.process.kill()
        program.process.wait(timeout=30)
    finally:
        program.kill()

    saved = globalsave.read(home)
    assert list(saved) == CHILDREN
    assert saved["LoopBackState"] == {"State": "0"}
    assert saved["PolySettings"] == {"WaitTime": "25.0", "MemoryResetTime": "1000.0"}
    zoom = saved["ZoomSettings"]
    # The user area of the 1920 x 1080 display: the window opens at 960 x 568.
    assert close_to(zoom["Zoom"], 35.56 / 1080, 1e-8)
    assert int(1920 * float(zoom["WindowSizeX"])) == 960 and int(1080 * float(zoom["WindowSizeY"])) == 568
    slots = saved["QuickLoadPresets"]
    assert list(slots) == [f"QLP_{i}" for i in range(100)]
    assert slots["QLP_0"].endswith("/Factory Presets/1 voice - 4 parts (unison 8va).xml")
    assert [name for name in path.parent.iterdir() if name.name.startswith(".GlobalSave")] == []


class VersionPage(http.server.BaseHTTPRequestHandler):
    requested = threading.Event()

    def do_GET(self):
        body = b"<html><body><h1>1.0.2</h1></body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        VersionPage.requested.set()

    def log_message(self, *_):
        pass


def test_the_menu_bar_names_a_newer_version(screen, bus_dir, tmp_path, monkeypatch):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), VersionPage)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    monkeypatch.setenv("MARVOLANTO_VERSION_URL", f"http://127.0.0.1:{server.server_address[1]}/version.html")
    program = Program(screen, tmp_path / "home")
    try:
        assert VersionPage.requested.wait(15)
        layout = program.layout()
        # 10 px left of the settings button, at the top edge, a third of the bar high.
        bar = layout.menu_bar_height
        settings_x = round(layout.width - 3.63 * 0.67 * bar)
        probe = (settings_x - 10 - 3, 2)
        shot = tmp_path / "update-strip.png"

        def strip_shown():
            program.screenshot(shot)
            return program.colour_at(shot, probe) == ACCENT
        wait_until(strip_shown, what="the update strip")
        assert program.colour_at(shot, (settings_x - 10 - round(6 * 0.33 * bar) - 3, 2)) != ACCENT
    finally:
        program.kill()
        server.shutdown()

"""Takes the manual's screenshots of the real program: build/bin/Marvolanto on a virtual display of
its own, with a fresh home (so the factory presets are installed as on a first start) and a bus of
its own. Run through scripts/manual-screenshots.sh, which isolates it from the network.

Usage: screenshots.py IMAGES_FOLDER"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from busclient import LOOPBACK_PORT, MODE_SEND, OK, BusError, Owner, Writer  # noqa: E402
from desktop import Program, VirtualDisplay  # noqa: E402
import globalsave  # noqa: E402

FACTORY = ".config/Application Support/Quenfold/Marvolanto/Presets/Factory Presets"
# Where the framework's file dialog (600 x 500) has its file name field and its Open button, from
# its bottom right corner.
FILE_FIELD_FROM_BOTTOM = 65
BUTTON_FROM_RIGHT, BUTTON_FROM_BOTTOM = 58, 25
SETTLE = 0.6
# A keyboard of another program on the bus, which the settings page lists as an input device.
KEYBOARD = "Stage Piano"
# The main window's smallest height, from which the settings page takes its size.
MINIMUM_HEIGHT = 568
# Larger than the smallest window, so that the pictures show more of the matrix.
WINDOW_SIZE = (1280, 800)
# The quick-load slots as a first start fills them from the factory presets.
FIRST_RUN_SLOTS = {0: "1 voice - 4 parts (unison 8va).xml", 4: "3 voices & mel - 5 parts (3 & 2mel).xml",
                   5: "3 voices - 3 parts (open position).xml", 6: "3 voices - 4 parts (dbl lead).xml",
                   8: "4 voices - 4 parts (rhythm).xml", 9: "4 voices - 4 parts.xml", 12: "5 voices - 5 parts.xml"}


class Session:
    def __init__(self, screen, program, home, images):
        self.screen = screen
        self.program = program
        self.home = home
        self.images = images
        self.layout = program.layout()

    def focus(self):
        """A click on the empty band at the window's left edge gives the main window the keys."""
        self.program.click((10, self.layout.height // 2))

    def keys(self, *keys):
        self.screen.key(self.program.window, *keys)
        time.sleep(SETTLE)

    def load(self, name):
        self.focus()
        self.keys("ctrl+o")
        dialog = self.screen.find_window("Load Preset")
        x, y, width, height = self.screen.geometry(dialog)
        self.screen.click(x + width / 2, y + height - FILE_FIELD_FROM_BOTTOM)
        self.screen.xdotool("type", "--delay", 10, str(self.home / FACTORY / name))
        self.screen.click(x + width - BUTTON_FROM_RIGHT, y + height - BUTTON_FROM_BOTTOM)
        if not self.screen.window_gone(dialog):
            raise RuntimeError(f"the preset {name} was not opened")
        time.sleep(SETTLE)

    def screen_file(self, name):
        path = self.images / f".{name}-screen.png"
        self.program.screenshot(path)
        return path

    def shot(self, name, region=None, margin=12, full=None):
        """The main window, or a region of it (x, y, width, height in window coordinates, which
        may reach beyond the window: a menu may) with a margin around it, saved as
        IMAGES/name.png."""
        full = full or self.screen_file(name)
        left, top, _, _ = self.screen.geometry(self.program.window)
        if region is None:
            x, y, width, height = left, top, self.layout.width, self.layout.height
        else:
            x, y, width, height = region
            x, y = max(0, left + x - margin), max(0, top + y - margin)
            width, height = width + 2 * margin, height + 2 * margin
        target = self.images / f"{name}.png"
        subprocess.run(["convert", str(full), "-crop", f"{round(width)}x{round(height)}+{round(x)}+{round(y)}",
                        "+repage", "-strip", str(target)], check=True, timeout=60)
        full.unlink()
        print(f"  {target}")
        return target

    def changed_region(self, before, after):
        """(x, y, width, height) in window coordinates of what differs between two screenshots,
        None when nothing does."""
        bounds = subprocess.run(["convert", str(before), str(after), "-compose", "difference", "-composite",
                                 "-threshold", "0", "-format", "%@", "info:"], check=True, capture_output=True,
                                text=True, timeout=60).stdout.strip()
        size, x, y = bounds.split("+")
        width, height = map(int, size.split("x"))
        if width <= 1 or height <= 1:
            return None
        left, top, _, _ = self.screen.geometry(self.program.window)
        return int(x) - left, int(y) - top, width, height

    def popup_shot(self, name, open_it, context=40, max_height=None):
        """Opens something (a menu) and pictures it with some of the window around it, at most
        max_height of it from its top."""
        before = self.screen_file(f"{name}-before")
        open_it()
        after = self.screen_file(name)
        region = self.changed_region(before, after)
        before.unlink()
        if region is None:
            raise RuntimeError(f"{name}: nothing opened")
        x, y, width, height = region
        if max_height is not None:
            height = min(height, max_height)
        return self.shot(name, (x, y, width, height), margin=context, full=after)

    def editor_region(self, height_rows, ratio, limit):
        """Bounds of a plug-in editor, centred over the window: height_rows x z x H high at most
        limit, ratio times as wide."""
        from layout import ZOOM_FACTOR
        height = min(height_rows * ZOOM_FACTOR * self.layout.screen_height, limit)
        width = ratio * height
        return (self.layout.width - width) / 2, (self.layout.height - height) / 2, width, height

    def rows_limit(self):
        return self.layout.matrix_height - self.layout.band_height

    def add_plugin(self, row, item):
        """Picks "Add Transposer" (1), "Add Repeater" (2) or "Add Trigger" (3) from an empty slot."""
        self.program.click(self.layout.plugin_slot(row, 0))
        self.screen.xdotool("key", "--delay", 50, *(["Down"] * item), "Return")
        time.sleep(SETTLE)


def play(notes, on=True):
    """Notes played into the loopback input, so that the keyboard lights them. Says so when the
    loopback input is off: the picture then shows no lit keys."""
    try:
        with Writer(LOOPBACK_PORT) as keys:
            results = [keys.write(bytes([0x90, note, 100 if on else 0])) for note in notes]
    except BusError:
        results = [None]
    if any(result != OK for result in results):
        print("  the loopback input is off: no keys are lit in this picture", file=sys.stderr)
    time.sleep(SETTLE)


def take(session):
    layout = session.layout
    s = session

    s.load("4 voices - 4 parts.xml")
    chord = [60, 64, 67, 72]
    play(chord)
    s.shot("main-window")
    play(chord, on=False)

    s.focus()
    s.keys("b")
    s.shot("bypass")
    s.keys("b")

    s.popup_shot("preset-menu", lambda: s.program.click((layout.width / 2, layout.menu_bar_height * 1.5),
                                                         settle=SETTLE), context=60)
    s.keys("Escape")

    port = layout.port_box(2)
    s.popup_shot("port-list", lambda: s.program.right_click(port, settle=SETTLE), context=120, max_height=330)
    s.program.right_click(port, settle=SETTLE)

    s.popup_shot("slot-menu", lambda: s.program.click(layout.plugin_slot(4, 0), settle=SETTLE))
    s.keys("Escape")

    s.add_plugin(4, 1)
    s.program.click(layout.transposer_plus_twelve(), settle=SETTLE)
    s.shot("transposer", s.editor_region(5, 1.63, s.rows_limit()))
    s.keys("Escape")

    s.add_plugin(5, 3)
    s.shot("trigger", s.editor_region(11, 1.5, s.rows_limit()))
    s.keys("Escape")

    s.load("4 voices - 4 parts (rhythm).xml")
    s.program.click(layout.plugin_slot(0, 1), settle=SETTLE)
    s.shot("repeater", s.editor_region(14, 1.2, 0.8 * layout.height))
    s.keys("Escape")

    s.load("3 voices & mel - 5 parts (3 & 2mel).xml")
    chord = [55, 60, 64, 79]
    play(chord)
    s.shot("splits")
    play(chord, on=False)

    # The settings page opens over the whole window; a program without it leaves the window as
    # it was, and the manual keeps the picture it has.
    before = s.images / ".before-settings.png"
    s.program.screenshot(before)
    x, y, width, height = layout.menu_button("settings")
    s.program.click((x + width / 2, y + height / 2), settle=1.0)
    after = s.images / ".after-settings.png"
    s.program.screenshot(after)
    opened = s.changed_region(before, after) is not None
    before.unlink()
    after.unlink()
    if not opened:
        print("  the Settings button opened nothing: settings.png is left as it was", file=sys.stderr)
        return
    # The keyboard, first in the list of input devices, switched on.
    panel_height = int(0.9 * MINIMUM_HEIGHT)
    panel_width = int(1.06 * 0.9 * MINIMUM_HEIGHT)
    panel_x = layout.width // 2 - panel_width // 2
    panel_y = layout.height // 2 - panel_height // 2
    s.program.click((panel_x + 0.035 * panel_width + 40, panel_y + 0.13 * panel_height + 14), settle=SETTLE)
    s.shot("settings")
    s.keys("Escape")

    # The Perform page, "4 voices - 4 parts" loaded from its slot.
    s.focus()
    s.keys("Tab")
    s.program.click(layout.perform_slot(9), settle=SETTLE)
    s.shot("perform")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    from pathlib import Path
    images = Path(sys.argv[1]).resolve()
    images.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="marvolanto-screenshots-") as scratch:
        scratch = Path(scratch)
        os.environ["BMIDI_BUS_DIR"] = str(scratch / "bus")
        os.environ["JACK_DEFAULT_SERVER"] = "marvolanto-screenshots-no-server"
        screen = VirtualDisplay()
        program = None
        keyboard = Owner(KEYBOARD, MODE_SEND, owner=KEYBOARD)
        try:
            home = scratch / "home"
            globalsave.write(home, loopback=True,
                             slots={slot: home / FACTORY / name for slot, name in FIRST_RUN_SLOTS.items()})
            program = Program(screen, home)
            screen.xdotool("windowsize", "--sync", program.window, *WINDOW_SIZE)
            screen.xdotool("windowmove", "--sync", program.window, 100, 100)
            time.sleep(1.0)
            take(Session(screen, program, scratch / "home", images))
        finally:
            if program is not None:
                program.kill()
            keyboard.close()
            screen.close()


if __name__ == "__main__":
    main()

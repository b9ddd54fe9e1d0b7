"""The real program on a virtual display: Xvfb, the program started in it, xdotool for the mouse
and keys, python3-xlib for what xdotool cannot do without a window manager (asking a window to
close), screenshots with ImageMagick."""

import os
import shutil
import signal
import subprocess
import time

from Xlib import X, display as xdisplay, protocol

import busclient
import globalsave

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080
MINIMUM_WIDTH = 960
STEADY_POLLS = 6


def keep(path):
    """Screenshots land next to the test's files; MARVOLANTO_SCREENSHOTS names a folder to keep
    copies in for looking at."""
    folder = os.environ.get("MARVOLANTO_SCREENSHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        shutil.copy(path, folder)


def shot(program, tmp_path, name):
    """The whole screen saved as tmp_path/name.png (and kept, see keep)."""
    path = tmp_path / f"{name}.png"
    program.screenshot(path)
    keep(path)
    return path


class VirtualDisplay:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.name = ":" + numbers.readline().strip()
        self._intern_window_manager_atoms()

    def _intern_window_manager_atoms(self):
        # The framework only uses these atoms when they already exist on the server, which a
        # window manager sees to on a real desktop; a bare Xvfb has none of them yet.
        connection = xdisplay.Display(self.name)
        try:
            for atom in ("WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "_NET_WM_PID"):
                connection.intern_atom(atom)
            connection.flush()
        finally:
            connection.close()

    def env(self):
        return {**os.environ, "DISPLAY": self.name}

    def xdotool(self, *arguments, check=True):
        return subprocess.run(["xdotool", *map(str, arguments)], env=self.env(), capture_output=True, text=True,
                              check=check, timeout=30)

    def windows(self, name):
        return [int(w) for w in self.xdotool("search", "--onlyvisible", "--name", name, check=False).stdout.split()]

    def find_window(self, name, exclude=(), timeout=20.0):
        """The id of a visible window whose name matches and that is not excluded, waiting for it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [w for w in self.windows(name) if w not in exclude]
            if found:
                return found[0]
            time.sleep(0.05)
        raise TimeoutError(f"no window {name!r}")

    def window_gone(self, window, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.xdotool("getwindowname", window, check=False).returncode != 0:
                return True
            if window not in self.windows("."):
                return True
            time.sleep(0.05)
        return False

    def geometry(self, window, check=True):
        """(x, y, width, height); None for a window that is gone when check is off."""
        result = self.xdotool("getwindowgeometry", "--shell", window, check=check)
        if result.returncode != 0:
            return None
        fields = dict(line.split("=") for line in result.stdout.split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def move(self, x, y):
        """Moves the pointer and waits until it is there (which xdotool's own wait never sees
        when the pointer is there already)."""
        x, y = round(x), round(y)
        fields = dict(line.split("=") for line in self.xdotool("getmouselocation", "--shell").stdout.split())
        if (int(fields["X"]), int(fields["Y"])) != (x, y):
            self.xdotool("mousemove", "--sync", x, y)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xdotool("click", button)

    def key(self, window, *keys):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--delay", 30, *keys)

    def request_close(self, window):
        """What a window manager's close button sends: WM_DELETE_WINDOW."""
        connection = xdisplay.Display(self.name)
        try:
            target = connection.create_resource_object("window", window)
            protocols = connection.intern_atom("WM_PROTOCOLS")
            delete = connection.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=target, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            target.send_event(event)
            connection.flush()
        finally:
            connection.close()

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", str(path)], check=True, timeout=30)

    def pixels(self, path, x, y, width, height):
        """The colours of a rectangle of a screenshot, as rows of (r, g, b)."""
        raw = subprocess.run(["convert", str(path), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8",
                              "rgb:-"], check=True, capture_output=True, timeout=30).stdout
        colours = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
        return [colours[row * width:(row + 1) * width] for row in range(height)]

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Program:
    """build/bin/Marvolanto on a display, with its own HOME, on the bus of BMIDI_BUS_DIR. Unless
    the HOME holds a settings file already, or first_run asks for none, it starts with one that
    switches the loopback input on (or off) and keeps the zoom at 1.0. The update check reads a
    page on this machine that does not exist, unless the test names one."""

    def __init__(self, screen, home, loopback=True, binary=None, first_run=False):
        env = {**screen.env(), "HOME": str(home)}
        env.setdefault("MARVOLANTO_VERSION_URL", "http://127.0.0.1:9/version.html")
        env.setdefault("MARVOLANTO_UPDATES_URL", "http://127.0.0.1:9/updates.html")
        if not first_run and not globalsave.settings_file(home).exists():
            globalsave.write(home, loopback=loopback)
        self.started = time.monotonic()
        self.process = subprocess.Popen([binary or busclient.binary("Marvolanto")], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.screen = screen
        # The program's windows carry no process id: a second copy's window is the new one. The
        # framework makes the window anew more than once while the program starts (native title
        # bar, resizing), so wait until one laid-out window has stayed the same for a while.
        others = screen.windows("^Marvolanto$")
        deadline = time.monotonic() + 30.0
        self.window = None
        self.first_frame = None
        steady = 0
        while steady < STEADY_POLLS:
            if time.monotonic() > deadline or self.process.poll() is not None:
                code = self.process.poll()
                raise TimeoutError("the main window never appeared" +
                                   ("" if code is None else f" (the program ended with {code})"))
            found = None
            for window in screen.windows("^Marvolanto$"):
                geometry = screen.geometry(window, check=False)
                if window not in others and geometry and geometry[2] >= MINIMUM_WIDTH:
                    found = window
            if found is not None and self.first_frame is None:
                self.first_frame = time.monotonic()
            steady = steady + 1 if found is not None and found == self.window else 0
            self.window = found
            time.sleep(0.05)
        self.shown = time.monotonic()

    def running(self):
        return self.process.poll() is None

    def layout(self):
        """Where the main window's controls are, at its present size."""
        from layout import MainLayout
        _, _, width, height = self.screen.geometry(self.window)
        return MainLayout(width, height, SCREEN_WIDTH, SCREEN_HEIGHT)

    def click(self, point, settle=0.2):
        """A left click at a point of the main window; then time for the program to handle it."""
        x0, y0, _, _ = self.screen.geometry(self.window)
        self.screen.click(x0 + point[0], y0 + point[1])
        time.sleep(settle)

    def screenshot(self, path):
        """The whole screen, saved to path; the main window's top left corner, for pixels()."""
        self.screen.screenshot(path)
        return self.screen.geometry(self.window)[:2]

    def colour_at(self, path, point):
        """The colour of a window point in a screenshot taken by screenshot()."""
        x0, y0, _, _ = self.screen.geometry(self.window)
        return self.screen.pixels(path, x0 + round(point[0]), y0 + round(point[1]), 1, 1)[0][0]

    def region(self, path, x, y, width, height):
        """The colours of a rectangle of the window in a screenshot, as rows of (r, g, b)."""
        x0, y0, _, _ = self.screen.geometry(self.window)
        return self.screen.pixels(path, x0 + round(x), y0 + round(y), round(width), round(height))

    def right_click(self, point, settle=0.2):
        x0, y0, _, _ = self.screen.geometry(self.window)
        self.screen.click(x0 + point[0], y0 + point[1], button=3)
        time.sleep(settle)

    def stop(self):
        """SIGTERM, as a service manager ends it; returns (exit code, standard output)."""
        if self.running():
            self.process.send_signal(signal.SIGTERM)
        out, _ = self.process.communicate(timeout=30)
        return self.process.returncode, out

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()

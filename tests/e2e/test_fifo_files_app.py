"""A FIFO where the real program expects a file it reads at start (its settings file, a quick-load
slot's preset): the window still comes, the program still ends on SIGTERM, and a settings file
that was a FIFO is kept beside the new one."""

import os
import stat

import pytest

import globalsave
from desktop import Program


def release(fifo):
    """Lets a reader waiting for a writer go (the program, had it waited), so nothing lingers."""
    try:
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
    except OSError:
        pass


@pytest.mark.parametrize("place", ["settings file", "quick-load slot"])
def test_a_fifo_read_at_start_holds_up_neither_the_window_nor_the_quit(screen, bus_dir, tmp_path, place):
    home = tmp_path / "home"
    settings = globalsave.settings_file(home)
    if place == "settings file":
        fifo = settings
        settings.parent.mkdir(parents=True)
        os.mkfifo(fifo)
    else:
        fifo = tmp_path / "Fifo.xml"
        os.mkfifo(fifo)
        globalsave.write(home, slots={3: fifo})

    try:
        program = Program(screen, home)
    except TimeoutError:
        release(fifo)
        raise
    try:
        code, _ = program.stop()
        assert code == 0
    finally:
        program.kill()

    assert stat.S_ISREG(settings.stat().st_mode)
    if place == "settings file":
        assert stat.S_ISFIFO(settings.with_name("GlobalSave.xml.bad").stat().st_mode)

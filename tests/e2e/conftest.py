"""Shared fixtures of the multi-process tests. Every test gets a bus of its own."""

import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))


@pytest.fixture
def bus_dir(tmp_path, monkeypatch):
    """A fresh, empty bus for this test, named in the environment that programs started by the
    test inherit."""
    path = tmp_path / "bus"
    monkeypatch.setenv("BMIDI_BUS_DIR", str(path))
    monkeypatch.delenv("BMIDI_TRACE", raising=False)
    return path


@pytest.fixture(autouse=True)
def no_jack_server(monkeypatch):
    """No program a test starts meets a JACK server of the user's: the JACK tests start their
    own and name it."""
    monkeypatch.setenv("JACK_DEFAULT_SERVER", f"marvolanto-tests-no-server-{os.getpid()}")


@pytest.fixture
def jack_server(monkeypatch):
    """A JACK server of the test's own (jackd with the dummy driver, 256 frames at 48 kHz),
    named in the environment that programs started by the test inherit."""
    from jackserver import JackServer
    server = JackServer()
    monkeypatch.setenv("JACK_DEFAULT_SERVER", server.name)
    server.start()
    yield server
    server.stop()


@pytest.fixture
def screen():
    """A virtual display of its own (Xvfb)."""
    from desktop import VirtualDisplay
    display = VirtualDisplay()
    yield display
    display.close()


@pytest.fixture
def program(screen, bus_dir, tmp_path):
    """build/bin/Marvolanto on the test's display and bus, with a HOME of its own."""
    from desktop import Program
    app = Program(screen, tmp_path / "home")
    yield app
    app.kill()

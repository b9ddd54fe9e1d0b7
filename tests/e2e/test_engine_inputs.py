"""A keyboard on the bus that goes away while a key is held, and comes back."""

import time

from busclient import MODE_SEND, VOICE_PORTS, Owner, Reader, add_port, remove_port
from enginehost import EngineHost

BRIDGE = "Bridge"


def test_an_unplugged_keyboard_releases_its_key_and_plays_again_when_plugged_back(bus_dir):
    index = add_port("Keys", owner=BRIDGE)
    with EngineHost("--bypass", "--input", "Keys") as engine, Reader(VOICE_PORTS[0]) as port:
        with Owner("Keys", MODE_SEND, owner=BRIDGE) as keys:
            keys.send(bytes([0x90, 60, 100]))
            assert port.wait_for(1)[0].data == bytes([0x90, 60, 100])

        remove_port(index, owner=BRIDGE)
        # The engine looks at its inputs once a second.
        assert port.wait_for(2, timeout=5)[1].data == bytes([0x80, 60, 64]), "the held key ends"

        add_port("Keys", owner=BRIDGE)
        with Owner("Keys", MODE_SEND, owner=BRIDGE) as keys:
            # Played until the engine has opened it again (a key struck again is struck anew).
            heard = 2
            assert until(lambda: keys.send(bytes([0x90, 62, 100])) is not None and len(port.messages) > heard,
                         interval=0.2), "the keyboard is on again once it is back"
            assert port.messages[heard].data == bytes([0x90, 62, 100])
            keys.send(bytes([0x80, 62, 0]))
            assert until(lambda: port.messages[-1].data == bytes([0x80, 62, 0])), "and it ends its key"
        assert engine.stop()[0] == 0


def until(condition, timeout=5.0, interval=0.01):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(interval)
    return True

"""Remote control of the real program over TCP, checked with the protocol's own independent codec
(remotecodec): what a client gets on connecting, the echo, power, bypass and the visible page, the
messages that must be ignored, the framing in odd pieces, and hostile clients, each followed by a
normal client that must be served; preset requests for the slots of the settings file."""

import socket
import struct
import time

import pytest

import globalsave
from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer
from desktop import Program
from remotecodec import MAGIC, PORT, POWER_TREE_BODY, Client, Tree, distinct_names_body, encode, frame


def connect_and_take_state(expected_power=True, expected_bypass=False):
    """A client that got the three frames of a new connection."""
    client = Client()
    trees = client.wait_for_count(3)
    assert [t.type for t in trees[:3]] == ["PerformSyncTree", "PowerTree", "BypassTree"]
    assert trees[1].properties == [("ActionID", "PowerSyncFromHost"), ("state", expected_power)]
    assert trees[2].properties == [("ActionID", "BypassSyncFromHost"), ("state", expected_bypass)]
    return client


def test_a_client_gets_the_slots_power_and_bypass_and_nothing_more(program):
    with connect_and_take_state() as client:
        perform = client.trees()[0]
        assert perform.properties == [("ActionID", "SyncPerform")]
        assert [c.type for c in perform.children] == [f"QLP_{i}_Tree" for i in range(100)]
        for child in perform.children:
            assert [name for name, _ in child.properties] == ["Name", "Inst", "Desc"]
            assert all(isinstance(value, str) for _, value in child.properties)
        # The bytes are the codec's own for the tree it decoded: nothing the codec does not know.
        assert encode(perform) == client.bodies[0]
        assert client.bodies[1] == POWER_TREE_BODY
        assert client.ping("end") == []


def test_power_bypass_and_page_answer_only_a_change(program):
    with connect_and_take_state() as client:
        client.send(Tree("T", [("ActionID", "PowerSyncFromClient"), ("state", True)]))
        client.send(Tree("T", [("ActionID", "BypassSyncFromClient"), ("state", False)]))
        client.send(Tree("T", [("ActionID", "SyncVisiblePage"), ("VisiblePage", 0)]))
        assert client.ping("same") == []

        client.send(Tree("T", [("ActionID", "PowerSyncFromClient"), ("state", False)]))
        client.send(Tree("T", [("ActionID", "BypassSyncFromClient"), ("state", True)]))
        client.send(Tree("T", [("ActionID", "SyncVisiblePage"), ("VisiblePage", 3)]))
        replies = client.ping("changed")
        assert [(t.type, t.properties) for t in replies] == [
            ("PowerTree", [("ActionID", "PowerSyncFromHost"), ("state", False)]),
            ("BypassTree", [("ActionID", "BypassSyncFromHost"), ("state", True)]),
            ("SyncVisiblePageTree", [("ActionID", "SyncVisiblePage"), ("VisiblePage", 3)]),
        ]
        # A missing "state" reads as false: power is already off, so nothing.
        client.send(Tree("T", [("ActionID", "PowerSyncFromClient")]))
        assert client.ping("missing") == []

    # A new client learns the state as it is now.
    with connect_and_take_state(expected_power=False, expected_bypass=True) as client:
        client.send(Tree("T", [("ActionID", "PowerSyncFromClient"), ("state", True)]))
        assert [t.get("state") for t in client.ping("on")] == [True]


def test_a_ping_comes_back_byte_for_byte(program):
    nested = Tree("Outer", [("ActionID", "Ping"), ("i", -123456789), ("zero", 0), ("big", 2**31 - 1),
                            ("yes", True), ("no", False), ("text", "Grüße, ♪"), ("empty", "")],
                  [Tree("Child", [("n", 300)], [Tree("Grandchild", [("s", "x")])]), Tree("Leaf")])
    large = Tree("Large", [("ActionID", "Ping"), ("blob", "ab" * 100_000)])
    with connect_and_take_state() as client:
        for tree in (nested, large):
            body = encode(tree)
            start = len(client.bodies)
            client.send_raw(frame(body))
            assert client.wait_for(lambda _: len(client.bodies) > start)
            assert client.bodies[start] == body


def test_unknown_host_side_and_unparsable_messages_are_ignored(program):
    ignored = [
        Tree("PerformSyncTree", [("ActionID", "SyncPerform")]),
        Tree("PowerTree", [("ActionID", "PowerSyncFromHost"), ("state", False)]),
        Tree("T", [("ActionID", "NoSuchAction")]),
        Tree("T", [("action", "Ping")]),
        Tree("T", [("ActionID", "ping")]),
    ]
    garbage = [b"", b"\xff" * 40, b"T\0\x01", b"T\0\x01ActionID\0\x01\x13\x05Ping", b"T\0\x84\xff\xff\xff\x7f",
               b"T\0\x00\x84\xff\xff\xff\x7f", b"T\0" + b"\x00\x01A\0" * 50_000]
    with connect_and_take_state() as client:
        for tree in ignored:
            client.send(tree)
        for body in garbage:
            client.send_raw(frame(body))
        assert client.ping("after") == []


def test_a_body_of_distinct_names_holds_up_nobody(program):
    with connect_and_take_state() as hostile:
        hostile.send_raw(frame(distinct_names_body()))
        start = time.monotonic()
        assert hostile.ping("after") == []
        assert time.monotonic() - start < 1.0
        hostile.send_raw(frame(distinct_names_body()))
        start = time.monotonic()
        with connect_and_take_state() as tablet:
            assert tablet.ping("tablet") == []
            assert time.monotonic() - start < 1.0


def test_frames_in_one_write_and_one_frame_in_many_writes(program):
    with connect_and_take_state() as client:
        off = frame(encode(Tree("T", [("ActionID", "PowerSyncFromClient"), ("state", False)])))
        on = frame(encode(Tree("T", [("ActionID", "PowerSyncFromClient"), ("state", True)])))
        client.send_raw(off + on)
        assert [t.get("state") for t in client.ping("both")] == [False, True]

        echo = frame(encode(Tree("Split", [("ActionID", "Ping"), ("marker", "split")])))
        for byte in echo:
            client.send_raw(bytes([byte]))
        assert client.wait_for(lambda trees: any(t.get("marker") == "split" for t in trees))


def test_a_second_client_replaces_the_first(program):
    first = connect_and_take_state()
    with connect_and_take_state() as second:
        assert first.wait_closed(), "the first client's socket stays open"
        second.send(Tree("T", [("ActionID", "PowerSyncFromClient"), ("state", False)]))
        assert [t.type for t in second.ping("served")] == ["PowerTree"]
    first.close()


def raw_connection():
    return socket.create_connection(("127.0.0.1", PORT), timeout=10.0)


# (bytes sent, whether the client then closes): for a header the program refuses, it closes the
# connection itself.
HOSTILE = {
    "2 GiB announced": (struct.pack("<II", MAGIC, 0x80000000) + b"x" * 1000, False),
    "just over 1 MiB announced": (struct.pack("<II", MAGIC, 1024 * 1024 + 1), False),
    "wrong magic": (struct.pack("<II", 0x12345678, 4) + b"abcd", False),
    "half a header": (struct.pack("<I", MAGIC)[:3], True),
    "closed inside a body": (struct.pack("<II", MAGIC, 100) + b"T\0\x00", True),
}


@pytest.mark.parametrize("data, client_closes", HOSTILE.values(), ids=HOSTILE.keys())
def test_a_hostile_client_is_dropped_and_the_next_one_served(program, data, client_closes):
    hostile = raw_connection()
    hostile.sendall(data)
    if client_closes:
        hostile.shutdown(socket.SHUT_WR)
    hostile.settimeout(10.0)
    while hostile.recv(1 << 16):
        pass
    hostile.close()
    assert program.running()
    with connect_and_take_state() as client:
        assert [t.type for t in client.ping("next")] == []


def test_silent_and_slow_clients_block_nobody(program):
    # The silent one never sends; the slow one has sent one byte of a header and waits. Neither
    # holds up the next client: it replaces them and is served at once.
    silent = raw_connection()
    slow = raw_connection()
    slow.sendall(struct.pack("<I", MAGIC)[:1])
    with connect_and_take_state() as client:
        client.send(Tree("T", [("ActionID", "BypassSyncFromClient"), ("state", True)]))
        assert [t.get("state") for t in client.ping("served")] == [True]
    silent.close()
    slow.close()


def test_a_client_that_reads_nothing_is_dropped(program):
    # Its echoes pile up unread; past the program's limit for unread frames the connection ends,
    # without holding up the program, and the next client is served.
    deaf = raw_connection()
    ping = frame(encode(Tree("Big", [("ActionID", "Ping"), ("blob", "x" * 200_000)])))
    dropped = False
    for _ in range(2000):
        try:
            deaf.sendall(ping)
        except OSError:
            dropped = True
            break
    deaf.close()
    assert dropped, "400 MB of echoes went unread and the client is still connected"
    with connect_and_take_state() as client:
        assert client.ping("after") == []


def test_preset_requests_in_the_windowed_program(screen, bus_dir, tmp_path):
    """Requests for the slots the first start fills: ignored out of range or on an empty slot,
    loaded at once with the hands free, waiting while a key is held through the loopback port."""
    home = tmp_path / "home"
    factory = home / ".config/Application Support/Quenfold/Marvolanto/Presets/Factory Presets"
    globalsave.write(home, loopback=True, slots={0: factory / "1 voice - 4 parts (unison 8va).xml",
                                                 9: factory / "4 voices - 4 parts.xml"})

    def selection(trees):
        return [(t.get("selectedIndex"), t.get("waitingIndex")) for t in trees if t.type == "PerformSelectionTreeHost"]

    def heard(reader, start):
        deadline = time.monotonic() + 10.0
        while time.monotonic() < deadline:
            if any(m.data[0] & 0xF0 == 0x90 and m.data[2] > 0 for m in reader.messages[start:]):
                return True
            time.sleep(0.01)
        return False

    program = Program(screen, home)
    readers = [Reader(port) for port in VOICE_PORTS[:4]]
    try:
        with connect_and_take_state() as client, Writer(LOOPBACK_PORT) as keys:
            slots = client.trees()[0].children
            assert [slots[i].get("Name") for i in (0, 9, 5)] == ["1 voice - 4 parts (unison 8va)", "4 voices - 4 parts", ""]
            assert slots[9].get("Desc") == "| 4 |"

            for index in (100, -1, 5):
                client.send(Tree("R", [("ActionID", "PresetRequest"), ("index", index)]))
            assert client.ping("ignored") == []

            client.send(Tree("R", [("ActionID", "PresetRequest"), ("index", 9)]))
            assert client.wait_for(lambda trees: selection(trees) == [(9, -1)])
            assert client.wait_for(lambda trees: trees[-1].type == "SplitraMatrixTree" and trees[-1].get("NumVoices") == 4)
            starts = [len(r.messages) for r in readers]
            for note in (60, 64, 67, 72):
                keys.write(bytes([0x90, note, 100]))
            assert all(heard(r, s) for r, s in zip(readers, starts)), "a four-note chord reaches ports 01 to 04"

            # Held keys: a request without "index" (slot 0) waits and loads at the release.
            start = len(client.trees())
            client.send(Tree("R", [("ActionID", "PresetRequest")]))
            assert client.wait_for(lambda trees: selection(trees[start:]) == [(9, 0)])
            for note in (60, 64, 67, 72):
                keys.write(bytes([0x80, note, 0]))
            assert client.wait_for(lambda trees: (0, -1) in selection(trees[start:]))

            start = len(client.trees())
            client.send(Tree("R", [("ActionID", "PresetRequest"), ("index", "9")]))
            assert client.wait_for(lambda trees: (9, -1) in selection(trees[start:]))
    finally:
        for reader in readers:
            reader.close()
        program.kill()

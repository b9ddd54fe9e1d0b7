"""The remote client's preset requests against the engine without a window (the same server and
bindings as the windowed program), with slots filled from the command line: which requests load,
which are ignored, waiting under a held key played into the loopback port, and the new routing on
the ports. Also the codec's own check against the protocol's worked example, and hostile clients (a
body of many names, fresh names in every body, floods of large frames) after which the host answers
at once and its memory is as it was."""

import socket
import threading
import time

from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer
from enginehost import EngineHost
from remotecodec import (PORT, POWER_TREE_BODY, POWER_TREE_HEADER, Client, Tree, decode, distinct_names_body, encode,
                         frame)


def test_the_codec_writes_the_worked_example():
    tree = Tree("PowerTree", [("ActionID", "PowerSyncFromHost"), ("state", True)])
    assert len(POWER_TREE_BODY) == 52
    assert encode(tree) == POWER_TREE_BODY
    assert frame(encode(tree)) == POWER_TREE_HEADER + POWER_TREE_BODY
    assert decode(POWER_TREE_BODY) == tree


def preset(path, name, ports):
    """A preset with one voice routed to one row per port in ports (rows 0, 1, ...)."""
    rows = "\n".join(
        f'    <Row_{row} ' + " ".join(f'Button_{b}="{int(b == 0 and row < len(ports))}"' for b in range(8)) + "/>"
        for row in range(32))
    off = " ".join(f'Button_{b}="0"' for b in range(32))
    outputs = " ".join(f'OutPort_{row}="{ports[row] if row < len(ports) else 0}"' for row in range(32))
    plugins = "\n".join(
        f"    <PluginRow_{row}>" + "".join(f'<Plugin_{s} Type="Empty"/>' for s in range(3)) + f"</PluginRow_{row}>"
        for row in range(32))
    names = " ".join(f'Name_{row}="{name} {row}"' for row in range(len(ports)))
    path.write_text(f"""<?xml version="1.0" encoding="UTF-8"?>
<SaveTree PresetName="{name}">
  <Properties NumActiveVoices="1" LowerSplitActive="0" UpperSplitActive="0" PolyRangeStart="36" PolyRangeEnd="96"/>
  <MatrixTree>
{rows}
  </MatrixTree>
  <LowerSplit {off}/>
  <UpperSplit {off}/>
  <OutputPorts {outputs}/>
  <Plugins>
{plugins}
  </Plugins>
  <InstrumentNames {names}/>
</SaveTree>
""")
    return path


def note_ons(reader, start=0):
    return [m for m in reader.messages[start:] if m.data[0] & 0xF0 == 0x90 and m.data[2] > 0]


def wait_until(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.002)
    return condition()


def selection(trees):
    return [(t.get("selectedIndex"), t.get("waitingIndex")) for t in trees if t.type == "PerformSelectionTreeHost"]


def test_preset_requests_load_wait_under_a_held_key_or_are_ignored(bus_dir, tmp_path):
    strings = preset(tmp_path / "Strings.xml", "Strings", [3])
    brass = preset(tmp_path / "Brass.xml", "Brass", [5, 6])
    with EngineHost("--voices", "1", "--remote", "--quickload", f"7={strings}", "--quickload", f"0={brass}"):
        readers = {port: Reader(VOICE_PORTS[port - 1]) for port in (3, 5, 6)}
        try:
            client = Client()
            trees = client.wait_for_count(3)
            slots = trees[0].children
            assert [(c.get("Name"), c.get("Inst")) for c in (slots[0], slots[7])] == [
                ("Brass", "Brass 0, Brass 1"), ("Strings", "Strings 0")]
            assert [slots[i].properties for i in (1, 99)] == [[("Name", ""), ("Inst", ""), ("Desc", "")]] * 2

            # Out of range, and a slot without a file: nothing.
            for index in (100, -1, 2**31 - 1, 5):
                client.send(Tree("R", [("ActionID", "PresetRequest"), ("index", index)]))
            assert client.ping("ignored") == []

            # Loaded at once with the hands free: the selection, then the matrix summary.
            client.send(Tree("R", [("ActionID", "PresetRequest"), ("index", 7)]))
            assert client.wait_for(lambda trees: [t.type for t in trees[3:]][-2:] == [
                "PerformSelectionTreeHost", "SplitraMatrixTree"])
            assert selection(client.trees()) == [(7, -1)]
            summary = client.trees()[-1]
            assert summary.properties == [("ActionID", "SyncVoicesAndPolyRange"), ("NumVoices", 1), ("PolyRangeStart", 36),
                                          ("PolyRangeEnd", 96), ("MelButtonState", False), ("LowButtonState", False)]

            # Without "index" it is slot 0; a string index is read as the number it spells.
            with Writer(LOOPBACK_PORT) as keys:
                keys.write(bytes([0x90, 60, 100]))
                assert wait_until(lambda: note_ons(readers[3])), "the held key never sounded"
                start = len(client.trees())
                client.send(Tree("R", [("ActionID", "PresetRequest")]))
                assert client.wait_for(lambda trees: selection(trees[start:]) == [(7, 0)])

                # Nothing loads while the key is held; the release loads the waiting slot.
                keys.write(bytes([0x80, 60, 0]))
                assert client.wait_for(lambda trees: (0, -1) in selection(trees[start:]))
                first = {port: len(reader.messages) for port, reader in readers.items()}
                keys.write(bytes([0x90, 62, 100]))
                assert wait_until(lambda: note_ons(readers[5], first[5]) and note_ons(readers[6], first[6]))
                keys.write(bytes([0x80, 62, 0]))

                start = len(client.trees())
                client.send(Tree("R", [("ActionID", "PresetRequest"), ("index", "7")]))
                assert client.wait_for(lambda trees: (7, -1) in selection(trees[start:]))
            client.close()
        finally:
            for reader in readers.values():
                reader.close()


def memory_kb(process, field="VmRSS"):
    """Resident memory of the process, or its peak so far with VmHWM."""
    with open(f"/proc/{process.pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(field + ":"))


def timed_ping(client, marker):
    start = time.monotonic()
    assert client.ping(marker) == []
    return time.monotonic() - start


def connect_and_take_state():
    client = Client()
    assert [t.type for t in client.wait_for_count(3)] == ["PerformSyncTree", "PowerTree", "BypassTree"]
    return client


def test_a_body_of_distinct_names_holds_up_nobody(bus_dir):
    with EngineHost("--remote") as host:
        with connect_and_take_state() as hostile:
            hostile.send_raw(frame(distinct_names_body()))
            assert timed_ping(hostile, "after") < 1.0
            hostile.send_raw(frame(distinct_names_body()))
            # A tablet connecting meanwhile takes the place of the client and is served at once.
            start = time.monotonic()
            with connect_and_take_state() as tablet:
                assert timed_ping(tablet, "tablet") + (time.monotonic() - start) < 1.0
        assert host.process.poll() is None


def test_fresh_names_in_every_body_leave_memory_as_it_was(bus_dir):
    # Bodies at every limit of the reader (256 trees of 32 properties), each name seen only once:
    # the names a tree would hold stay in the framework's pool for half a minute.
    names = iter(range(10**9))

    def tree(children=()):
        return Tree("T", [(f"n{next(names)}", 1) for _ in range(32)], list(children))

    bodies = [frame(encode(tree(tree([tree()] if i < 127 else []) for i in range(128)))) for _ in range(200)]
    with EngineHost("--remote") as host:
        with connect_and_take_state() as client:
            timed_ping(client, "resting")
            resting = memory_kb(host.process)
            client.socket.settimeout(60.0)
            for body in bodies:
                client.send_raw(body)
            assert timed_ping(client, "after") < 1.0
            peak = memory_kb(host.process, "VmHWM")
            assert peak < 2 * resting, f"{resting} kB at rest, {peak} kB at the peak"


class Flood:
    """A client that sends a body of distinct names, then requests for slot 0 of a mebibyte each, as
    fast as its socket takes them, from a thread of its own, until it has sent them all or is
    dropped."""

    def __init__(self, count):
        self.socket = socket.create_connection(("127.0.0.1", PORT), timeout=30.0)
        request = Tree("Flood", [("ActionID", "PresetRequest"), ("index", 0), ("pad", "x" * ((1 << 20) - 100))])
        blob = frame(encode(request))
        self.sent = 0
        self.dropped = False

        def run():
            try:
                self.socket.sendall(frame(distinct_names_body()))
                for _ in range(count):
                    self.socket.sendall(blob)
                    self.sent += 1
            except OSError:
                self.dropped = True

        self.thread = threading.Thread(target=run)
        self.thread.start()

    def join(self, timeout=60.0):
        self.thread.join(timeout)
        return not self.thread.is_alive()

    def close(self):
        self.socket.close()


def test_a_flood_of_large_frames_leaves_memory_and_answers_as_they_were(bus_dir, tmp_path):
    strings = preset(tmp_path / "Strings.xml", "Strings", [3])
    with EngineHost("--remote", "--quickload", f"0={strings}") as host:
        with connect_and_take_state() as client:
            timed_ping(client, "resting")
            resting = memory_kb(host.process)

            # The client floods: it is read as fast as the program handles what it sends.
            flood = Flood(1000)
            client.close()
            samples = []
            while flood.thread.is_alive():
                samples.append(memory_kb(host.process))
                flood.thread.join(0.01)
            assert flood.join() and flood.sent == 1000 and not flood.dropped
            flood.socket.shutdown(socket.SHUT_WR)
            peak = max(samples + [memory_kb(host.process, "VmHWM")])
            assert peak < 2 * resting, f"{resting} kB at rest, {peak} kB at the peak"
            flood.close()

        # Another floods; a tablet connecting meanwhile takes its place and is served at once.
        flood = Flood(1000)
        while flood.sent < 10 and flood.thread.is_alive():
            flood.thread.join(0.01)
        start = time.monotonic()
        with connect_and_take_state() as tablet:
            assert timed_ping(tablet, "tablet") + (time.monotonic() - start) < 1.0
        assert flood.join() and flood.dropped
        flood.close()
        assert memory_kb(host.process, "VmHWM") < 2 * resting

"""The remote client's preset requests against the engine without a window (the same server and
bindings as the windowed program), with slots filled from the command line: which requests load,
which are ignored, waiting under a held key played into the loopback port, and the new routing on
the ports. Also the codec's own check against the protocol's worked example."""

import time

from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer
from enginehost import EngineHost
from remotecodec import POWER_TREE_BODY, POWER_TREE_HEADER, Client, Tree, decode, encode, frame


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

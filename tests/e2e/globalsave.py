"""GlobalSave.xml in a test's HOME: the program's settings file, written before the program starts
(the loopback input, for instance, is switched on from it) and read after it wrote it."""

import xml.etree.ElementTree as ElementTree
from pathlib import Path

# "Zoom" 1.0, the zoom layout.py computes with, as the file keeps it.
ZOOM_FACTOR_AT_1 = 0.03


def settings_file(home):
    return Path(home) / ".config" / "Application Support" / "Quenfold" / "Marvolanto" / "GlobalSave.xml"


def write(home, loopback=True, inputs=(), humanizer=(0, 0, 0, 0), wait_time=25, memory_reset=1000,
          zoom=ZOOM_FACTOR_AT_1, window=(0, 0), slots=()):
    """A complete settings file; a window size of 0 leaves the window at the size it opens with."""
    root = ElementTree.Element("GlobalSaveTree")
    ElementTree.SubElement(root, "MidiInputSelector_ActiveInputs",
                           {f"Input_{i}": name for i, name in enumerate(inputs)})
    ElementTree.SubElement(root, "LoopBackState", {"State": "1" if loopback else "0"})
    ElementTree.SubElement(root, "HumanizerSettings", dict(zip(("NoteTiming", "NoteVelo", "CCTiming", "CCValue"),
                                                               map(str, humanizer))))
    ElementTree.SubElement(root, "PolySettings", {"WaitTime": str(wait_time), "MemoryResetTime": str(memory_reset)})
    ElementTree.SubElement(root, "ZoomSettings",
                           {"Zoom": str(zoom), "WindowSizeX": str(window[0]), "WindowSizeY": str(window[1])})
    paths = dict(slots)
    ElementTree.SubElement(root, "QuickLoadPresets", {f"QLP_{i}": str(paths.get(i, "")) for i in range(100)})
    ElementTree.SubElement(root, "SplitraRemote", {"CurrentPort": "45454"})
    path = settings_file(home)
    path.parent.mkdir(parents=True, exist_ok=True)
    ElementTree.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)
    return path


def read(home):
    """{child: {attribute: text}} of the file the program wrote."""
    root = ElementTree.parse(settings_file(home)).getroot()
    return {child.tag: dict(child.attrib) for child in root}

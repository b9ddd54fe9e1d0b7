"""The JACK connections a user makes to the program's ports come back: after the program restarts,
when the other client starts later and after the server restarts. One the user removes is
forgotten. The windowed program keeps them in its settings file; a real jackd, the real program
and a JACK client of the test standing in for a synth."""

import subprocess
from xml.etree import ElementTree

import globalsave
from desktop import Program
from jackserver import Probe, wait_until

PORT_1 = "Marvolanto:Port 01"
PORT_2 = "Marvolanto:Port 02"


def saved_connections(home):
    """The connections in the settings file, as {(our port, other port)}; None while unreadable."""
    try:
        root = ElementTree.parse(globalsave.settings_file(home)).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    memory = root.find("JackConnections")
    if memory is None:
        return None
    return {(c.get("Port"), c.get("To")) for c in memory.findall("Connection")}


def connected(client, port):
    return sorted(p.name for p in client.client.get_all_connections(port))


def jack_command(*command):
    subprocess.run(list(command), check=True, capture_output=True, timeout=30)


def synth(server):
    return Probe(server, inputs=["in"], name="synth")


def test_connections_made_in_a_patchbay_come_back_and_removed_ones_stay_away(screen, bus_dir, jack_server, tmp_path):
    home = tmp_path / "home"
    instrument = synth(jack_server)
    program = Program(screen, home)
    try:
        wait_until(lambda: instrument.client.get_ports(PORT_1), what="the program's ports")
        jack_command("jack_connect", PORT_1, "synth:in")
        jack_command("jack_connect", PORT_2, "synth:in")
        wait_until(lambda: saved_connections(home) == {("Port 01", "synth:in"), ("Port 02", "synth:in")},
                   what="both connections in the settings file")
        jack_command("jack_disconnect", PORT_2, "synth:in")
        wait_until(lambda: saved_connections(home) == {("Port 01", "synth:in")}, what="the removal saved")
    finally:
        assert program.stop()[0] == 0

    program = Program(screen, home)
    try:
        wait_until(lambda: connected(instrument, "synth:in") == [PORT_1], what="the connection after a restart")

        # The synth quits: its connection is kept for when it comes back.
        instrument.close()
        instrument = synth(jack_server)
        wait_until(lambda: connected(instrument, "synth:in") == [PORT_1],
                   what="the connection to a client that started later")

        instrument.close()
        jack_server.kill()
        jack_server.start()
        instrument = synth(jack_server)
        wait_until(lambda: connected(instrument, "synth:in") == [PORT_1], what="the connection after a server restart",
                   timeout=20)
        assert saved_connections(home) == {("Port 01", "synth:in")}
    finally:
        instrument.close()
        assert program.stop()[0] == 0


def test_with_remembering_off_nothing_is_kept_or_made(screen, bus_dir, jack_server, tmp_path):
    home = tmp_path / "home"
    globalsave.write(home)
    path = globalsave.settings_file(home)
    root = ElementTree.parse(path).getroot()
    memory = ElementTree.SubElement(root, "JackConnections", {"Remember": "0"})
    ElementTree.SubElement(memory, "Connection", {"Port": "Port 03", "To": "synth:in"})
    ElementTree.ElementTree(root).write(path)
    instrument = synth(jack_server)
    program = Program(screen, home)
    try:
        wait_until(lambda: instrument.client.get_ports(PORT_1), what="the program's ports")
        jack_command("jack_connect", PORT_1, "synth:in")
        wait_until(lambda: connected(instrument, "synth:in") == [PORT_1], what="the user's connection")
        assert "Marvolanto:Port 03" not in connected(instrument, "synth:in"), "nothing was made from the file"
        # The settings are written at quit: the user's connection is not in them.
        assert program.stop()[0] == 0
        assert saved_connections(home) == {("Port 03", "synth:in")}
    finally:
        instrument.close()
        program.kill()

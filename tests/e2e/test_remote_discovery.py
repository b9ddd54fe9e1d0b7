"""The discovery broadcast for real, between two network namespaces that the test makes and joins
with veth pairs (private addresses that exist only there): the server's namespace has two
interfaces with a broadcast address, one without, and loopback; the other namespace receives."""

import json
import os
import queue
import re
import subprocess
import sys
import threading

import pytest

from enginehost import EngineHost

PEER = os.path.join(os.path.dirname(__file__), "netnspeer.py")
# (server side, client side, subnet, with a broadcast address)
LINKS = [("1", "10.231.1", True), ("2", "10.231.2", True), ("3", "10.231.3", False)]
BROADCASTING = ["10.231.1.1", "10.231.2.1"]

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="making network namespaces needs root")


def ip(*arguments):
    subprocess.run(["ip", *arguments], check=True, capture_output=True, timeout=30)


@pytest.fixture
def namespaces():
    """(server namespace, client namespace), deleted again whatever happens."""
    tag = f"mv{os.getpid()}"
    server, client = f"{tag}s", f"{tag}c"
    ip("netns", "add", server)
    try:
        ip("netns", "add", client)
        try:
            for number, subnet, broadcast in LINKS:
                near, far = f"{tag}s{number}", f"{tag}c{number}"
                ip("link", "add", near, "netns", server, "type", "veth", "peer", "name", far, "netns", client)
                ip("-n", server, "addr", "add", f"{subnet}.1/24", *(["brd", "+"] if broadcast else []), "dev", near)
                ip("-n", client, "addr", "add", f"{subnet}.2/24", "brd", "+", "dev", far)
                ip("-n", server, "link", "set", near, "up")
                ip("-n", client, "link", "set", far, "up")
            for namespace in (server, client):
                ip("-n", namespace, "link", "set", "lo", "up")
            yield server, client
        finally:
            ip("netns", "del", client)
    finally:
        ip("netns", "del", server)


class Peer:
    """netnspeer.py in a namespace: its events in a queue."""

    def __init__(self, namespace):
        self.process = subprocess.Popen(["ip", "netns", "exec", namespace, sys.executable, "-u", PEER],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.events = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        assert self.next("listening")

    def _read(self):
        for line in self.process.stdout:
            self.events.put(json.loads(line))

    def next(self, kind, timeout=10.0):
        while True:
            event = self.events.get(timeout=timeout)
            if event["event"] == kind:
                return event

    def datagrams(self, count):
        return [self.next("datagram") for _ in range(count)]

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def close(self):
        self.process.kill()
        self.process.wait()


def advertised(datagram):
    match = re.fullmatch(r'<SplitraControlService id="([0-9a-f]{32})" name="Splitra Control" '
                         r'address="([0-9.]+)" port="45454"/>', datagram["text"])
    assert match, datagram["text"]
    assert match.group(2) == datagram["source"], "the address is the sending interface's own"
    return match.group(1), match.group(2)


def cycles(peer, count):
    """count cycles of datagrams, each checked to hold one datagram per broadcasting interface."""
    found = []
    for _ in range(count):
        cycle = [advertised(d) for d in peer.datagrams(len(BROADCASTING))]
        assert sorted(address for _, address in cycle) == BROADCASTING, cycle
        assert len({identity for identity, _ in cycle}) == 1
        found.append(cycle[0][0])
    return found


def test_each_interface_with_a_broadcast_address_announces_the_server(bus_dir, namespaces):
    server, client = namespaces
    peer = Peer(client)
    local = Peer(server)
    try:
        with EngineHost("--remote", prefix=["ip", "netns", "exec", server]):
            # The first cycle may have begun before the peer listened: start from a whole one.
            first = peer.next("datagram")
            while True:
                following = peer.next("datagram")
                if advertised(following)[1] == advertised(first)[1]:
                    break
            peer.next("datagram")
            identity = set(cycles(peer, 2))
            assert len(identity) == 1, "the id stays the same within a run"

            # A connected client: the broadcast goes on, with the same id.
            peer.command(f"hold {BROADCASTING[0]}")
            assert peer.next("frames")
            assert set(cycles(peer, 2)) == identity

            # The client leaves in the middle of a frame: a new id, and the port serves again.
            peer.command("drop")
            ids = cycles(peer, 3)
            assert ids[-1] not in identity
            peer.command(f"hold {BROADCASTING[1]}")
            assert peer.next("frames")

        # Nothing went out on loopback or the interface without a broadcast address: the server's
        # own namespace, where a datagram sent to loopback would arrive, heard the veth broadcasts
        # (the system delivers them locally too) and nothing else.
        local.close()
        heard = []
        while not local.events.empty():
            heard.append(local.events.get())
        sources = {e["source"] for e in heard if e["event"] == "datagram"}
        assert sources == set(BROADCASTING), sources
    finally:
        peer.close()
        local.close()

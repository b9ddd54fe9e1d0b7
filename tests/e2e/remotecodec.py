"""The remote-control protocol written out from its description, independent of the program's
code: a message is a tree (type, [(name, value)...], [children...]) with int, bool or str values;
on the wire a frame is the magic number 0xF2B49E2C and the body length (both little-endian), then
the body in the value tree stream form.

Client  a TCP client that sends and receives frames (and raw bytes, for the hostile cases)
"""

import socket
import string
import struct
import time
from dataclasses import dataclass, field

MAGIC = 0xF2B49E2C
PORT = 45454
INT, TRUE, FALSE, STRING = 1, 2, 3, 5

# The protocol's worked example, byte by byte: the body of "PowerTree" with state true, and the
# header in front of it.
POWER_TREE_BODY = (b"PowerTree\0" + bytes([0x01, 0x02]) + b"ActionID\0" + bytes([0x01, 0x13, 0x05])
                   + b"PowerSyncFromHost\0" + b"state\0" + bytes([0x01, 0x01, 0x02]) + bytes([0x00]))
POWER_TREE_HEADER = bytes([0x2C, 0x9E, 0xB4, 0xF2, 0x34, 0x00, 0x00, 0x00])


@dataclass
class Tree:
    type: str
    properties: list = field(default_factory=list)
    children: list = field(default_factory=list)

    def get(self, name, default=None):
        return next((value for key, value in self.properties if key == name), default)

    @property
    def action(self):
        return self.get("ActionID")


def compressed_int(value):
    magnitude = abs(value)
    data = b""
    while magnitude:
        data += bytes([magnitude & 0xFF])
        magnitude >>= 8
    return bytes([len(data) | (0x80 if value < 0 else 0)]) + data


def encode_value(value):
    if isinstance(value, bool):
        return compressed_int(1) + bytes([TRUE if value else FALSE])
    if isinstance(value, int):
        return compressed_int(5) + bytes([INT]) + struct.pack("<i", value)
    text = value.encode("utf-8")
    return compressed_int(len(text) + 2) + bytes([STRING]) + text + b"\0"


def encode(tree):
    out = tree.type.encode("utf-8") + b"\0" + compressed_int(len(tree.properties))
    for name, value in tree.properties:
        out += name.encode("utf-8") + b"\0" + encode_value(value)
    out += compressed_int(len(tree.children))
    for child in tree.children:
        out += encode(child)
    return out


def frame(body):
    return struct.pack("<II", MAGIC, len(body)) + body


def distinct_names_body(count=149_000):
    """One tree of a mebibyte at most with as many distinct property names as fit (a hostile
    body: every name of a tree the program makes enters the framework's pool of names)."""
    digits = string.digits + string.ascii_letters
    names = (digits[i % 62] + digits[i // 62 % 62] + digits[i // 3844] for i in range(count))
    body = b"T\0" + compressed_int(count) + b"".join(name.encode() + b"\0\x01\x01\x02" for name in names) + b"\0"
    assert len(body) <= 1 << 20
    return body


class Decoder:
    def __init__(self, data):
        self.data, self.at = data, 0

    def text(self):
        end = self.data.index(b"\0", self.at)
        value, self.at = self.data[self.at:end].decode("utf-8"), end + 1
        return value

    def compressed(self):
        size = self.data[self.at]
        count = size & 0x7F
        magnitude = int.from_bytes(self.data[self.at + 1:self.at + 1 + count], "little")
        self.at += 1 + count
        return -magnitude if size & 0x80 else magnitude

    def value(self):
        length = self.compressed()
        marker, content = self.data[self.at], self.data[self.at + 1:self.at + length]
        self.at += length
        if marker == INT:
            return struct.unpack("<i", content)[0]
        if marker in (TRUE, FALSE):
            return marker == TRUE
        assert marker == STRING and content.endswith(b"\0"), (marker, content)
        return content[:-1].decode("utf-8")

    def tree(self):
        tree = Tree(self.text())
        for _ in range(self.compressed()):
            name = self.text()
            tree.properties.append((name, self.value()))
        tree.children = [self.tree() for _ in range(self.compressed())]
        return tree


def decode(body):
    decoder = Decoder(body)
    tree = decoder.tree()
    assert decoder.at == len(body), f"{len(body) - decoder.at} bytes after the tree"
    return tree


class Client:
    """One TCP connection to the program; frames() collects every frame received so far."""

    def __init__(self, host="127.0.0.1", port=PORT, timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.socket = socket.create_connection((host, port), timeout=1.0)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.buffer = b""
        self.bodies = []
        self.closed = False

    def send(self, tree):
        self.send_raw(frame(encode(tree)))

    def send_raw(self, data):
        self.socket.sendall(data)

    def receive(self, timeout):
        """Takes what has come within timeout seconds into bodies."""
        self.socket.settimeout(timeout)
        try:
            data = self.socket.recv(1 << 20)
        except socket.timeout:
            return
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return
        self.buffer += data
        while len(self.buffer) >= 8:
            magic, length = struct.unpack("<II", self.buffer[:8])
            assert magic == MAGIC, hex(magic)
            if len(self.buffer) < 8 + length:
                break
            self.bodies.append(self.buffer[8:8 + length])
            self.buffer = self.buffer[8 + length:]

    def wait_for(self, condition, timeout=10.0):
        """Receives until condition(list of trees) is true; returns it, or the last false result."""
        deadline = time.monotonic() + timeout
        while True:
            result = condition(self.trees())
            if result or self.closed or time.monotonic() > deadline:
                return result
            self.receive(min(0.2, max(0.01, deadline - time.monotonic())))

    def wait_for_count(self, count, timeout=10.0):
        self.wait_for(lambda trees: len(trees) >= count, timeout)
        return self.trees()

    def wait_closed(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not self.closed and time.monotonic() < deadline:
            self.receive(0.2)
        return self.closed

    def trees(self):
        return [decode(body) for body in self.bodies]

    def ping(self, marker):
        """Sends a ping and waits for its echo: everything the program sent before it has come."""
        start = len(self.bodies)
        self.send(Tree("Marker", [("ActionID", "Ping"), ("marker", marker)]))
        assert self.wait_for(lambda trees: any(t.get("marker") == marker for t in trees[start:])), "no echo"
        at = next(i for i, t in enumerate(self.trees()) if i >= start and t.get("marker") == marker)
        return self.trees()[start:at]

    def close(self):
        self.socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

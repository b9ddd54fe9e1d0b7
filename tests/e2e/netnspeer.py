"""Runs inside a network namespace made by a test (`ip netns exec NAME python3 netnspeer.py`): prints
every discovery datagram it receives on UDP 45454 as a JSON line, and on a line of standard input
"hold HOST" connects to the remote-control server there (printing how many frames came), "drop"
closes that connection in the middle of a frame."""

import json
import socket
import struct
import sys
import threading
import time

PORT = 45454
MAGIC = 0xF2B49E2C
lock = threading.Lock()


def say(**fields):
    with lock:
        print(json.dumps(fields), flush=True)


def listen():
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    receiver.bind(("0.0.0.0", PORT))
    say(event="listening")
    while True:
        data, (source, _) = receiver.recvfrom(65536)
        say(event="datagram", source=source, text=data.decode("utf-8"), time=time.monotonic())


def count_frames(client):
    buffer, frames = b"", 0
    while True:
        try:
            data = client.recv(65536)
        except OSError:
            return
        if not data:
            return
        buffer += data
        while len(buffer) >= 8:
            magic, length = struct.unpack("<II", buffer[:8])
            if magic != MAGIC or len(buffer) < 8 + length:
                break
            buffer, frames = buffer[8 + length:], frames + 1
            say(event="frames", count=frames)


threading.Thread(target=listen, daemon=True).start()
client = None
for line in sys.stdin:
    command = line.split()
    if command[0] == "hold":
        client = socket.create_connection((command[1], PORT), timeout=10)
        client.settimeout(None)
        threading.Thread(target=count_frames, args=(client,), daemon=True).start()
    elif command[0] == "drop":
        client.sendall(struct.pack("<I", MAGIC)[:2])
        client.shutdown(socket.SHUT_WR)

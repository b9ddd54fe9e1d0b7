"""remote_measure.py [BUILD] [REQUESTS]: a remote client switches between two quick-load slots of the
engine host (one voice on port 03, or on port 05), REQUESTS times. Prints, from sending the
"PresetRequest" frame, the time until the selection reply has arrived and until the ports are
silenced by the load (the new routing is in place then; a note played next is checked to reach the
new port), as p50 and p99. Run it inside scripts/isolated.sh."""

import os
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ.setdefault("MARVOLANTO_BUILD_DIR", os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build"))

from busclient import LOOPBACK_PORT, VOICE_PORTS, Reader, Writer  # noqa: E402
from enginehost import EngineHost  # noqa: E402
from remotecodec import Client, Tree, decode  # noqa: E402
from test_remote_host import preset  # noqa: E402

ALL_NOTES_OFF = (0xB0, 123)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def wait(condition, timeout=5.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError
        time.sleep(0.0002)


def main():
    requests = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    scratch = Path(tempfile.mkdtemp())
    os.environ["BMIDI_BUS_DIR"] = str(scratch / "bus")
    os.environ["HOME"] = str(scratch / "home")
    slots = {0: (preset(scratch / "Three.xml", "Three", [3]), 3), 1: (preset(scratch / "Five.xml", "Five", [5]), 5)}
    arguments = ["--voices", "1", "--remote"]
    for slot, (path, _) in slots.items():
        arguments += ["--quickload", f"{slot}={path}"]
    to_reply, to_ports = [], []
    with EngineHost(*arguments):
        readers = {port: Reader(VOICE_PORTS[port - 1]) for _, port in slots.values()}
        client = Client()
        client.wait_for_count(3)
        with Writer(LOOPBACK_PORT) as keys:
            for i in range(requests + 1):
                slot = i % 2
                port = slots[slot][1]
                reader = readers[port]
                seen, resets = len(client.bodies), len(reader.messages)
                sent = time.monotonic_ns()
                client.send(Tree("R", [("ActionID", "PresetRequest"), ("index", slot)]))
                # Only the new frames are decoded: the clock stops when the reply is read.
                deadline = time.monotonic() + 5.0
                while not any(decode(body).type == "PerformSelectionTreeHost" for body in client.bodies[seen:]):
                    if time.monotonic() > deadline:
                        raise TimeoutError
                    client.receive(0.05)
                replied = time.monotonic_ns()
                wait(lambda: any(tuple(m.data[:2]) == ALL_NOTES_OFF for m in reader.messages[resets:]))
                silenced = next(m.time_ns for m in reader.messages[resets:] if tuple(m.data[:2]) == ALL_NOTES_OFF)
                start = len(reader.messages)
                keys.write(bytes([0x90, 60, 100]))
                keys.write(bytes([0x80, 60, 0]))
                wait(lambda: any(m.data[0] == 0x90 for m in reader.messages[start:]))
                if i > 0:  # the first request only sets the starting slot
                    to_reply.append((replied - sent) / 1e6)
                    to_ports.append((silenced - sent) / 1e6)
        client.close()
        for reader in readers.values():
            reader.close()
    for name, values in (("selection reply", to_reply), ("ports silenced, new routing", to_ports)):
        print(f"PresetRequest -> {name}: p50 {percentile(values, 0.5):.2f} ms, p99 {percentile(values, 0.99):.2f} ms "
              f"({len(values)} requests)")


if __name__ == "__main__":
    main()

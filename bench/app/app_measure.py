#!/usr/bin/env python3
"""Measures the windowed program on a virtual display, in a network namespace of its own:
start to first frame shown, resident memory after start, CPU of the idle program over 10 s on the
Orchestrate page and over 10 s on the Perform page.

    scripts/isolated.sh /usr/bin/python3 bench/app/app_measure.py [build folder] [runs]

Needs Debian's interpreter (/usr/bin/python3), which has python3-xlib; another python3 earlier
on the PATH usually lacks it.
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
os.environ.setdefault("MARVOLANTO_BUILD_DIR", os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build"))

try:
    import desktop  # noqa: E402
except ImportError as missing:
    sys.exit(f"app_measure.py: {missing.name} is missing: run it with /usr/bin/python3, which has python3-xlib")


def status_field(pid, name):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    starts, memories = [], []
    idle = perform_idle = None
    for run in range(runs):
        with tempfile.TemporaryDirectory() as folder:
            os.environ["BMIDI_BUS_DIR"] = os.path.join(folder, "bus")
            screen = desktop.VirtualDisplay()
            try:
                program = desktop.Program(screen, os.path.join(folder, "home"))
                # The window is mapped with its content laid out: the first frame is on screen.
                starts.append(program.first_frame - program.started)
                time.sleep(1.0)
                memories.append(status_field(program.process.pid, "VmRSS") / 1024)
                if run == 0:
                    before = cpu_seconds(program.process.pid)
                    time.sleep(10.0)
                    idle = 100.0 * (cpu_seconds(program.process.pid) - before) / 10.0
                    program.click((10, program.layout().height // 2))
                    program.screen.key(program.window, "Tab")
                    time.sleep(1.0)
                    before = cpu_seconds(program.process.pid)
                    time.sleep(10.0)
                    perform_idle = 100.0 * (cpu_seconds(program.process.pid) - before) / 10.0
                program.stop()
            finally:
                screen.close()

    starts.sort()
    print(f"start to first frame: median {1000 * starts[len(starts) // 2]:.0f} ms, "
          f"worst {1000 * starts[-1]:.0f} ms over {runs} starts (first run includes a cold bus)")
    print(f"resident memory 1 s after start: {min(memories):.1f} to {max(memories):.1f} MB")
    print(f"idle CPU with the window shown: {idle:.2f} % of one core over 10 s")
    print(f"idle CPU on the Perform page: {perform_idle:.2f} % of one core over 10 s")


if __name__ == "__main__":
    main()

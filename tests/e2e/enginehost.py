"""The engine without a window (`marvolanto-enginehost`) in its own process, for tests that play
into the loopback port and read the 32 output ports."""

import signal
import subprocess
import time

import busclient


class EngineHost:
    def __init__(self, *arguments):
        self.process = subprocess.Popen([busclient.binary("marvolanto-enginehost"), *arguments],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stderr.readline()
        if line != "ready\n":
            self.process.kill()
            raise RuntimeError(f"the engine host did not start: {line!r}")
        # Setting the voice count at start resets the allocator, which opens an analysis window
        # of its own; a key played within it would be analysed early.
        time.sleep(0.15)

    def stop(self):
        """Ends it like a service manager would; returns (exit code, standard output)."""
        self.process.send_signal(signal.SIGTERM)
        out, _ = self.process.communicate(timeout=30)
        return self.process.returncode, out

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

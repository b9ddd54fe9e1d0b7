"""The engine without a window (`marvolanto-enginehost`) in its own process, for tests that play
into the loopback port and read the 32 output ports."""

import signal
import subprocess

import busclient


class EngineHost:
    """Says "ready" once its ports are open and the analysis window that setting the voice count
    opens at start is over, so a key played then is analysed like any other. Its standard output
    is a pipe that is read only when it stops (as a service manager's might never be)."""

    def __init__(self, *arguments, stdout=subprocess.PIPE, prefix=()):
        """prefix: a command the host runs under (`ip netns exec NAME`)."""
        self.process = subprocess.Popen([*prefix, busclient.binary("marvolanto-enginehost"), *arguments],
                                        stdout=stdout, stderr=subprocess.PIPE, text=True)
        line = self.process.stderr.readline()
        if line != "ready\n":
            self.process.kill()
            raise RuntimeError(f"the engine host did not start: {line!r}")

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

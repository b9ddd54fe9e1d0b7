"""A JACK server of the test's own (`jackd -d dummy` under a server name nobody else uses) and a
small JACK client that reads and writes MIDI ports, through Debian's JACK binding for Python.

The multi-process tests run inside a network namespace of their own (scripts/isolated.sh), and
every program they start finds this server through JACK_DEFAULT_SERVER, never a user's server. A
JACK test runs in a /dev/shm of its own (scripts/private-shm.sh), its programs and their server
with it: a server it kills leaves its entry in JACK's table of servers there, not in the machine's.
"""

import collections
import os
import signal
import subprocess
import threading
import time

import jack

SAMPLE_RATE = 48000

# libjack reports every failed look for a server while one starts; the tests say what failed.
jack.set_error_function(lambda message: None)
jack.set_info_function(lambda message: None)


def isolated(command):
    """command in a network namespace of its own: the server never reaches a network, whatever
    its driver. Its sockets are files, so clients outside the namespace still find it. A user who
    is not root keeps their own id (libjack names the server's files after it)."""
    mapping = [] if os.geteuid() == 0 else ["--map-current-user"]
    return ["unshare", *mapping, "-n", *command]


def in_private_shm():
    """Whether this process runs in the /dev/shm of its own that scripts/private-shm.sh makes."""
    return os.environ.get("MARVOLANTO_PRIVATE_SHM") == os.readlink("/proc/self/ns/mnt")


def wait_until(condition, timeout=10.0, what="condition"):
    """Polls condition until it holds; raises TimeoutError after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(0.02)


class JackServer:
    """jackd with the dummy driver, in a network namespace of its own; start() again after kill()
    restarts it under the same name. Each period waits until every client has run (synchronous
    mode): a probe that a busy machine makes late is late, but misses and repeats nothing."""

    _count = 0

    def __init__(self, period=256):
        JackServer._count += 1
        self.name = f"marvolanto-test-{os.getpid()}-{JackServer._count}"
        self.period = period
        self.process = None

    def start(self):
        if not in_private_shm():
            raise RuntimeError("no jackd outside a /dev/shm of the test's own: run the test through "
                               "scripts/private-shm.sh (ctest does)")
        self.process = subprocess.Popen(
            isolated(["jackd", "--no-mlock", "--sync", "-n", self.name, "-d", "dummy", "-r", str(SAMPLE_RATE),
                      "-p", str(self.period)]),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(self._answers, what=f"jackd {self.name}")

    def _answers(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"jackd {self.name} exited with {self.process.returncode}")
        try:
            jack.Client("probe-start", no_start_server=True, servername=self.name).close()
            return True
        except jack.JackError:
            return False

    def kill(self):
        """Ends the server the hard way, as a crash would."""
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def pause(self):
        self.process.send_signal(signal.SIGSTOP)

    def stop(self):
        if self.process is None or self.process.poll() is not None:
            return
        self.process.send_signal(signal.SIGCONT)
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.kill()


class Probe:
    """A JACK client of the test: MIDI inputs that keep what arrives (with the frame it arrived
    at) and MIDI outputs that play what the test queues, in the next period."""

    def __init__(self, server, inputs=(), outputs=(), name="probe"):
        self.client = jack.Client(name, no_start_server=True, servername=server.name)
        self.inputs = {port: self.client.midi_inports.register(port) for port in inputs}
        self.outputs = {port: self.client.midi_outports.register(port) for port in outputs}
        self._received = {port: [] for port in inputs}
        self._pending = {port: collections.deque() for port in outputs}
        self._lock = threading.Lock()
        self.client.set_process_callback(self._process)
        self.client.activate()

    def _process(self, frames):
        start = self.client.last_frame_time
        for name, port in self.inputs.items():
            for offset, data in port.incoming_midi_events():
                self._received[name].append((start + offset, bytes(data)))
        for name, port in self.outputs.items():
            port.clear_buffer()
            queue = self._pending[name]
            while queue:
                port.write_midi_event(0, queue.popleft())

    def send(self, port, *messages):
        for message in messages:
            self._pending[port].append(bytes(message))

    def received(self, port):
        """[(frame, bytes)] in arrival order."""
        return list(self._received[port])

    def wait_for(self, port, count, timeout=10.0):
        """The messages once at least count have arrived on the input."""
        return wait_until(lambda: len(self._received[port]) >= count and self.received(port), timeout,
                          f"{count} messages on {port} (have {len(self._received[port])})")

    def connect(self, source, destination):
        """Connects once both ports exist and their clients run (a client's ports appear before
        it is activated, and the server refuses connections to it until then)."""
        def attempt():
            try:
                self.client.connect(source, destination)
                return True
            except jack.JackError:
                return False
        wait_until(attempt, what=f"{source} connected to {destination}")

    def port_names(self, pattern="", **kind):
        return [port.name for port in self.client.get_ports(pattern, **kind)]

    def close(self):
        self.client.deactivate()
        self.client.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

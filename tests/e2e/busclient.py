"""The bus from Python, for multi-process tests: ctypes over the build tree's libbmidilib2.so.

Owner   the owner side of a port: mode 1 sends to readers, mode 2 collects what applications write
Reader  the application side reading a port; collects messages stamped with CLOCK_MONOTONIC
Writer  the application side writing to a port's mode-2 owner
list_ports, port_count, add_port, remove_port   the registry
read_trace, count_calls                         the BMIDI_TRACE call log of a process
binary, run_bmidi                               the build tree's programs

Every call uses the bus named by BMIDI_BUS_DIR at the time of the call. Timestamps are
time.monotonic_ns(), the clock `bmidi monitor` prints (in microseconds).
"""

import ctypes
import os
import subprocess
import threading
import time
from dataclasses import dataclass

MODE_SEND = 1
MODE_RECEIVE = 2

OK, ERR_NO_BUS, ERR_NO_PORT, ERR_REFUSED, ERR_SYSTEM, ERR_ARGUMENT, ERR_EXISTS, ERR_DAMAGED, ERR_BUSY = range(9)

OWNER = "Marvolanto"
VOICE_PORTS = [f"Marvolanto Port {number:02d}" for number in range(1, 33)]
LOOPBACK_PORT = "Marvolanto Loopback"

_RECEIVE_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p)
_APP_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p)
_PORT_VISITOR = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)


def build_dir():
    return os.environ["MARVOLANTO_BUILD_DIR"]


def binary(name):
    return os.path.join(build_dir(), "bin", name)


def run_bmidi(*arguments, env=None, timeout=30):
    """Runs `bmidi` to completion; returns the CompletedProcess with text output."""
    return subprocess.run([binary("bmidi"), *arguments], capture_output=True, text=True, env=env, timeout=timeout)


_library = None


def library():
    global _library
    if _library is None:
        lib = ctypes.CDLL(os.path.join(build_dir(), "lib", "libbmidilib2.so"))
        text, number, pointer = ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p
        signatures = {
            "BMIDI_IsBusInstalled": (number, []),
            "BMIDI_GetPortIndexByName": (number, [text, text]),
            "BMIDI_AddPort": (number, [text, text, text, ctypes.POINTER(number)]),
            "BMIDI_Connect": (number, [text, number, number, _RECEIVE_CALLBACK, pointer, ctypes.POINTER(pointer)]),
            "BMIDI_Send": (number, [pointer, ctypes.c_char_p, number]),
            "BMIDI_Disconnect": (None, [pointer, number]),
            "BMIDI_RemovePort": (number, [text, number]),
            "BMIDI_GetPortCount": (number, [text]),
            "BMIDI_AppListPorts": (number, [_PORT_VISITOR, pointer]),
            "BMIDI_AppOpenReader": (pointer, [text, _APP_CALLBACK, pointer, ctypes.POINTER(number)]),
            "BMIDI_AppOpenWriter": (pointer, [text, ctypes.POINTER(number)]),
            "BMIDI_AppWrite": (number, [pointer, ctypes.c_char_p, number]),
            "BMIDI_AppClose": (None, [pointer]),
            "BMIDI_AppGetLostCount": (ctypes.c_int64, [pointer]),
            "BMIDI_GetLostCount": (ctypes.c_int64, [pointer]),
            "BMIDI_GetLastError": (ctypes.c_char_p, []),
        }
        for name, (result, arguments) in signatures.items():
            function = getattr(lib, name)
            function.restype = result
            function.argtypes = arguments
        _library = lib
    return _library


class BusError(Exception):
    def __init__(self, what, code):
        super().__init__(f"{what}: bus error {code}")
        self.code = code


@dataclass(frozen=True)
class Message:
    time_ns: int  # time.monotonic_ns() when the callback ran
    port: str
    data: bytes


class _Inbox:
    """Messages arriving on library threads, waited for on the test's thread."""

    def __init__(self, port):
        self.port = port
        self._messages = []
        self._changed = threading.Condition()

    def add(self, data):
        stamp = time.monotonic_ns()
        with self._changed:
            self._messages.append(Message(stamp, self.port, data))
            self._changed.notify_all()

    @property
    def messages(self):
        with self._changed:
            return list(self._messages)

    def wait_for(self, count, timeout=10.0):
        """The messages once there are at least count of them; raises TimeoutError otherwise."""
        with self._changed:
            if not self._changed.wait_for(lambda: len(self._messages) >= count, timeout):
                raise TimeoutError(f"{self.port}: {len(self._messages)} of {count} messages arrived")
            return list(self._messages)


class _Closing:
    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class Owner(_Closing, _Inbox):
    """The owner side of a port, connected in mode 1 (send) or 2 (receive). Creates the port
    when it is missing, as the program's port bank does."""

    def __init__(self, name, mode, owner=OWNER, second_name="", create=True):
        _Inbox.__init__(self, name)
        lib = library()
        index = lib.BMIDI_GetPortIndexByName(owner.encode(), name.encode())
        if index < 0 and create:
            lib.BMIDI_AddPort(owner.encode(), name.encode(), second_name.encode(), None)
            index = lib.BMIDI_GetPortIndexByName(owner.encode(), name.encode())
        self.mode = mode
        self._callback = _RECEIVE_CALLBACK(lambda _handle, data, count, _user: self.add(ctypes.string_at(data, count)))
        self._handle = ctypes.c_void_p()
        callback = self._callback if mode == MODE_RECEIVE else _RECEIVE_CALLBACK()
        result = lib.BMIDI_Connect(owner.encode(), index, mode, callback, None, ctypes.byref(self._handle))
        if result != OK:
            raise BusError(f"connecting {owner}/{name} in mode {mode}", result)

    def send(self, data):
        """A bus result code."""
        return library().BMIDI_Send(self._handle, bytes(data), len(data))

    def close(self):
        if self._handle:
            library().BMIDI_Disconnect(self._handle, self.mode)
            self._handle = ctypes.c_void_p()


class Reader(_Closing, _Inbox):
    """Reads what a port's owners send; messages may arrive as soon as this returns."""

    def __init__(self, name):
        _Inbox.__init__(self, name)
        self._callback = _APP_CALLBACK(lambda data, count, _user: self.add(ctypes.string_at(data, count)))
        error = ctypes.c_int(-1)
        self._connection = library().BMIDI_AppOpenReader(name.encode(), self._callback, None, ctypes.byref(error))
        if not self._connection:
            raise BusError(f"reading {name}", error.value)

    @property
    def lost(self):
        """Messages this reader lost because it fell behind, as far as it has learnt."""
        return library().BMIDI_AppGetLostCount(self._connection)

    def close(self):
        if self._connection:
            library().BMIDI_AppClose(self._connection)
            self._connection = None


class Writer(_Closing):
    """Writes to a port's mode-2 owner (e.g. plays into the program's loopback port)."""

    def __init__(self, name):
        error = ctypes.c_int(-1)
        self._connection = library().BMIDI_AppOpenWriter(name.encode(), ctypes.byref(error))
        if not self._connection:
            raise BusError(f"writing {name}", error.value)

    def write(self, data):
        """A bus result code: OK, ERR_REFUSED when nobody receives on the port, ..."""
        return library().BMIDI_AppWrite(self._connection, bytes(data), len(data))

    def close(self):
        if self._connection:
            library().BMIDI_AppClose(self._connection)
            self._connection = None


def list_ports():
    """[(owner, index, name)], owners in name order, each owner's ports in index order."""
    ports = []
    visitor = _PORT_VISITOR(lambda owner, index, name, _user: ports.append((owner.decode(), index, name.decode())))
    library().BMIDI_AppListPorts(visitor, None)
    return ports


def port_count(owner=OWNER):
    return library().BMIDI_GetPortCount(owner.encode())


def add_port(name, owner=OWNER, second_name=""):
    """The new port's index; raises BusError when it cannot be added."""
    index = ctypes.c_int(-1)
    result = library().BMIDI_AddPort(owner.encode(), name.encode(), second_name.encode(), ctypes.byref(index))
    if result != OK:
        raise BusError(f"adding {owner}/{name}", result)
    return index.value


def remove_port(index, owner=OWNER):
    return library().BMIDI_RemovePort(owner.encode(), index)


def read_trace(path):
    """[(call, [arguments])] from a BMIDI_TRACE file, in call order; [] when nothing was traced."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as trace:
        return [(fields[0], fields[1:]) for fields in (line.rstrip("\n").split("\t") for line in trace)]


def count_calls(path, call):
    return sum(1 for name, _ in read_trace(path) if name == call)

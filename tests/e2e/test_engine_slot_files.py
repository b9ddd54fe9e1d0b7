"""Quick-load slots named on the engine host's command line whose files are not what they seem:
the host starts, says so and stops on SIGTERM as with any other slot."""

import os
import select
import signal
import subprocess

import busclient


def test_a_fifo_on_a_slot_neither_holds_up_the_start_nor_the_quit(bus_dir, tmp_path):
    fifo = tmp_path / "Fifo.xml"
    os.mkfifo(fifo)
    host = subprocess.Popen([busclient.binary("marvolanto-enginehost"), "--quickload", f"0={fifo}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        # Generous on a loaded machine; a host waiting for a writer to the FIFO never says it.
        started, _, _ = select.select([host.stderr], [], [], 20)
        assert started, "the host did not say it was ready"
        assert host.stderr.readline() == "ready\n"
        host.send_signal(signal.SIGTERM)
        assert host.wait(timeout=5) == 0
    finally:
        if host.poll() is None:
            host.kill()
            host.wait()

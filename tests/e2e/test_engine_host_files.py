"""Files named on the engine host's command line that are not what they seem (a FIFO for a
quick-load slot's preset or for the arrangement): the host neither waits for a writer nor stops
answering SIGTERM."""

import os
import select
import signal
import subprocess

import busclient

HOST = busclient.binary("marvolanto-enginehost")


def test_a_fifo_on_a_slot_neither_holds_up_the_start_nor_the_quit(bus_dir, tmp_path):
    fifo = tmp_path / "Fifo.xml"
    os.mkfifo(fifo)
    host = subprocess.Popen([HOST, "--quickload", f"0={fifo}"],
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


def test_a_fifo_as_the_arrangement_is_refused_at_once(bus_dir, tmp_path):
    fifo = tmp_path / "Arrangement.xml"
    os.mkfifo(fifo)
    refused = subprocess.run([HOST, "--arrangement", str(fifo)], capture_output=True, text=True, timeout=20)
    assert refused.returncode == 2
    assert f'"{fifo}": it is not a file' in refused.stderr

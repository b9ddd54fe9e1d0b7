"""`cmake --install` of the build tree into a prefix of the test's own: the programs find their
library there, and the desktop entry, icon and AppStream metainfo are where a desktop looks."""

import os
import subprocess

from busclient import VOICE_PORTS, build_dir, list_ports
from desktop import Program

APP_ID = "com.quenfold.Marvolanto"


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **options)


def test_the_installed_programs_find_their_library_and_the_desktop_finds_the_program(tmp_path, bus_dir, screen):
    prefix = tmp_path / "prefix"
    installed = run("cmake", "--install", build_dir(), "--prefix", str(prefix))
    assert installed.returncode == 0, installed.stderr

    for program in ("Portvane", "bmidi"):
        path = prefix / "bin" / program
        dynamic = run("readelf", "-d", str(path)).stdout
        assert "[$ORIGIN/../lib]" in dynamic, f"{program}: {dynamic}"
        libraries = run("ldd", str(path), env={"PATH": os.environ["PATH"]}).stdout
        assert f"libbmidilib2.so => {prefix}/bin/../lib/libbmidilib2.so" in libraries, libraries
    assert (prefix / "include" / "bmidilib2.h").is_file()

    # The program binds the library at run time, from the library folder beside its own.
    program = Program(screen, tmp_path / "home", binary=str(prefix / "bin" / "Marvolanto"))
    try:
        assert ("Marvolanto", 0, VOICE_PORTS[0]) in list_ports()
    finally:
        program.kill()

    environment = {"PATH": os.environ["PATH"], "BMIDI_BUS_DIR": str(tmp_path / "other-bus")}
    added = run(str(prefix / "bin" / "bmidi"), "add", "Tester", "Keys", env=environment)
    assert added.returncode == 0, added.stderr
    listed = run(str(prefix / "bin" / "bmidi"), "list", env=environment)
    assert listed.stdout.split("\n")[0].split("\t") == ["Tester", "0", "Keys"]

    desktop = prefix / "share" / "applications" / f"{APP_ID}.desktop"
    icon = prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / f"{APP_ID}.svg"
    metainfo = prefix / "share" / "metainfo" / f"{APP_ID}.metainfo.xml"
    assert run("desktop-file-validate", str(desktop)).returncode == 0
    entry = dict(line.split("=", 1) for line in desktop.read_text().splitlines() if "=" in line)
    assert entry["Exec"] == "Marvolanto" and entry["Icon"] == APP_ID
    assert icon.read_text().startswith("<svg")
    validation = run("appstreamcli", "validate", "--no-net", str(metainfo))
    assert validation.returncode == 0, validation.stdout + validation.stderr

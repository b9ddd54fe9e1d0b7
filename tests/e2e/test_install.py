"""`cmake --install` of the build tree into a prefix of the test's own: the programs find their
library there; the desktop entry, icon and AppStream metainfo are where a desktop looks; the
licence, manual pages and the library's pkg-config file are where a distribution expects them. A
tree configured for the system prefix installs without an rpath, in the multiarch library folder."""

import os
import stat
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
        assert f"libbmidilib2.so.2 => {prefix}/bin/../lib/libbmidilib2.so.2" in libraries, libraries
    assert (prefix / "include" / "bmidilib2.h").is_file()
    assert "Library soname: [libbmidilib2.so.2]" in run("readelf", "-d", str(prefix / "lib" / "libbmidilib2.so.2.1.0")).stdout
    assert os.readlink(prefix / "lib" / "libbmidilib2.so") == "libbmidilib2.so.2"
    assert_pkg_config_builds_a_program(prefix, tmp_path)

    docs = prefix / "share" / "doc" / "Marvolanto"
    assert "GNU GENERAL PUBLIC LICENSE" in (docs / "LICENSE").read_text()
    assert "License: OFL-1.1" in (docs / "Lato-OFL.txt").read_text()
    for page in ("Marvolanto", "bmidi", "Portvane"):
        path = prefix / "share" / "man" / "man1" / f"{page}.1"
        shown = run("man", "--warnings", "-l", str(path), env={"PATH": os.environ["PATH"], "MANWIDTH": "80"})
        assert shown.returncode == 0 and shown.stderr == "", shown.stderr
        assert "NAME" in shown.stdout and page.lower() in shown.stdout.lower()
    for path in (p for p in prefix.rglob("*") if not p.is_symlink()):
        mode = path.stat().st_mode
        assert not mode & (stat.S_ISUID | stat.S_ISGID | stat.S_IWOTH), path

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
    text = metainfo.read_text()
    assert "<project_license>GPL-3.0-or-later</project_license>" in text
    assert '<url type="homepage">' in text and '<screenshot type="default">' in text


def assert_pkg_config_builds_a_program(prefix, tmp_path):
    source = tmp_path / "version.c"
    source.write_text('#include <bmidilib2.h>\n#include <stdio.h>\n'
                      'int main(void) { printf("%d\\n", BMIDI_GetVersion()); return 0; }\n')
    environment = {"PATH": os.environ["PATH"], "PKG_CONFIG_PATH": str(prefix / "lib" / "pkgconfig")}
    flags = run("pkg-config", "--cflags", "--libs", "bmidilib2", env=environment)
    assert flags.returncode == 0, flags.stderr
    library_folders = [os.path.normpath(flag[2:]) for flag in flags.stdout.split() if flag.startswith("-L")]
    assert library_folders == [str(prefix / "lib")], flags.stdout
    built = run("cc", str(source), "-o", str(tmp_path / "version"), *flags.stdout.split())
    assert built.returncode == 0, built.stderr
    ran = run(str(tmp_path / "version"), env={"LD_LIBRARY_PATH": str(prefix / "lib")})
    assert ran.stdout == "20100\n"


def test_a_system_install_has_no_rpath_and_uses_the_multiarch_library_folder(tmp_path):
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    tree = tmp_path / "tree"
    configured = run("cmake", "-S", source, "-B", str(tree), "-DCMAKE_INSTALL_PREFIX=/usr",
                     "-DMARVOLANTO_ENGINE_ONLY=ON", "-DCMAKE_BUILD_TYPE=Release")
    assert configured.returncode == 0, configured.stdout + configured.stderr
    built = run("cmake", "--build", str(tree), "-j", str(os.cpu_count() or 2), "--target", "bmidilib2", "bmidi",
                "Portvane")
    assert built.returncode == 0, built.stdout[-4000:] + built.stderr
    root = tmp_path / "root"
    installed = run("cmake", "--install", str(tree), env={**os.environ, "DESTDIR": str(root)})
    assert installed.returncode == 0, installed.stderr
    multiarch = run("gcc", "-print-multiarch").stdout.strip()
    library = root / "usr" / "lib" / multiarch / "libbmidilib2.so.2"
    assert library.exists()
    for path in (root / "usr" / "bin" / "bmidi", root / "usr" / "bin" / "Portvane", library):
        dynamic = run("readelf", "-d", str(path)).stdout
        assert "RPATH" not in dynamic and "RUNPATH" not in dynamic, f"{path}: {dynamic}"
    pc = (root / "usr" / "lib" / multiarch / "pkgconfig" / "bmidilib2.pc").read_text()
    assert f"libdir=${{prefix}}/lib/{multiarch}" in pc

"""Runs ZORV.EXE in DOSBox-X (the npm package emulators, WebAssembly, under
Node) against a FAT image made with tests/dos's helpers.

Each run is one Node process (dosx_run.js) in its own folder: the
configuration, and the folder the emulator mounts as C: with ZORV.EXE, the
image, the key file and the batch file that runs the program and records
its exit status. The image comes back changed into that folder, where
tests/dos's FatImage and fat_entries read it.

Only beds (BEDS, below) that ran 200 times without a crash run in the test
command; dosx_soak.py measures a bed, bench/README.md has the counts. The
emulator traps now and then where its code runs emulated code from inside
a DOS call, and the stable beds keep away from each such place:
- ansi.sys=false: the shell's start-up otherwise clears the screen through
  ANSI.SYS (DOS_Shell::Prepare, device_CON::Write).
- startbanner=false, every command's output sent to NUL or a file, and
  IDLE.COM once the batch is done: DOS/V draws the banner and the shell's
  prompt through int 29h and its video BIOS (DOS_29Handler).
- CAPTURE.COM (tests/dosx/capture.S) instead of "> OUT.TXT": DOS_Terminate's
  DOS_CloseFile traps when a program ends with a redirected file it wrote.
"""

import hashlib
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "dos"))

import dosbox_harness  # noqa: E402  (tests/dos)
from dosbox_harness import MissingTool, find_tool  # noqa: E402,F401

EMULATORS_VERSION = "8.4.2"
LOCKFILE = os.path.join(HERE, "package-lock.json")
RUNNER = os.path.join(HERE, "dosx_run.js")
# What the run of one case may take, start-up included; the runner itself
# gives up after 60 s.
RUN_TIMEOUT = 90
INSTALL_HINT = "run tools/install-deps (as root for apt-get) to install it"


def modules_dir():
    """Where tools/install-deps puts this lockfile's node_modules: a cache
    folder named after the lockfile's hash, so a new pin installs anew."""
    with open(LOCKFILE, "rb") as handle:
        digest = hashlib.sha256(handle.read()).hexdigest()[:16]
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(cache, "zorv", f"dosx-{digest}")


def emulators_dist():
    """Returns the package's dist/ folder; raises MissingTool when Node or
    the package at the pinned version is missing."""
    node = shutil.which("node")
    if node is None:
        raise MissingTool(f"node not found: {INSTALL_HINT} (Debian package nodejs)")
    version = subprocess.run([node, "--version"], capture_output=True, text=True).stdout.strip()
    try:
        major = int(version.lstrip("v").split(".")[0])
    except ValueError:
        major = 0
    if major < 18:
        raise MissingTool(f"node {version or '(no version)'} is too old, 18 or later is needed: "
                          f"{INSTALL_HINT}")
    package = os.path.join(modules_dir(), "node_modules", "emulators")
    dist = os.path.join(package, "dist")
    try:
        with open(os.path.join(package, "package.json"), encoding="utf-8") as handle:
            installed = json.load(handle).get("version")
    except OSError:
        installed = None
    if installed != EMULATORS_VERSION or not os.path.exists(os.path.join(dist, "wdosbox-x.wasm")):
        raise MissingTool(f"the npm package emulators {EMULATORS_VERSION} is not installed in "
                          f"{os.path.dirname(package)}: {INSTALL_HINT}")
    return dist


def check_tools():
    """Raises MissingTool for anything the DOSBox-X runs need: mtools and
    dosfstools as tests/dos needs them, Node and the emulators package."""
    problems = []
    for name in ("mformat", "mmd", "mcopy", "mattrib", "mdir", "fsck.fat"):
        try:
            find_tool(name)
        except MissingTool as missing:
            problems.append(str(missing))
    try:
        emulators_dist()
    except MissingTool as missing:
        problems.append(str(missing))
    if problems:
        raise MissingTool("\n".join(problems))


# The DOSBox-X configurations. cputype and dosv vary; the rest is what
# makes a run stable (above). memsize as tests/dos; core=normal because the
# pre-386 types need it.
_CONFIG = """\
[dosbox]
memsize=16
startbanner=false
[dos]
ansi.sys=false
[cpu]
core=normal
cputype={cputype}
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
mididevice=none
[dosv]
dosv={dosv}
[autoexec]
@echo off
mount c . > NUL
imgmount d d.img -t floppy > NUL
c:
call RUN.BAT
echo done> DONE.TXT
IDLE
"""

# IDLE.COM: sti, hlt, jmp back. Once DONE.TXT is written the emulator waits
# in it instead of drawing the shell's prompt, which DOS/V does through
# nested interrupt calls that crashed; a batch loop would keep the emulator
# from ever answering the harness.
IDLE_COM = bytes.fromhex("FBF4EBFC")


def config(cputype="386", dosv="off"):
    return _CONFIG.format(cputype=cputype, dosv=dosv)


class RunResult(dosbox_harness.RunResult):
    def __init__(self, status, output, log, crashed):
        super().__init__(status, output, log)
        self.crashed = crashed  # the emulator trapped (dosx_run.js's status 2)


def run_dos(workdir, image, command, files=None, conf=None, dist=None):
    """Runs one DOS `command` from C: in DOSBox-X under the configuration
    `conf` (config() by default), with `image` as D: and `files` ({name on
    C: -> host path or bytes}) on C:. Returns a RunResult; the image is
    written back where it was, the other files of C: are left in
    workdir/host."""
    host = dosbox_harness.prepare_drive_c(workdir, command, files)
    shutil.copy(image.path, os.path.join(host, "d.img"))
    with open(os.path.join(host, "IDLE.COM"), "wb") as handle:
        handle.write(IDLE_COM)
    with open(os.path.join(workdir, "dosbox.conf"), "w", encoding="ascii") as handle:
        handle.write(conf or config())
    try:
        completed = subprocess.run(
            ["node", RUNNER, dist or emulators_dist(), workdir],
            capture_output=True, timeout=RUN_TIMEOUT, check=False)
    except subprocess.TimeoutExpired:
        return RunResult(None, b"", "the Node run timed out", False)
    log = (completed.stdout + completed.stderr).decode(errors="replace")
    status = None
    output = b""
    status_file = os.path.join(host, "STATUS.TXT")
    if completed.returncode == 0 and os.path.exists(status_file):
        shutil.copy(os.path.join(host, "d.img"), image.path)
        with open(status_file, "rb") as handle:
            status = int(handle.read().strip() or b"-1")
        out_file = os.path.join(host, "OUT.TXT")
        if os.path.exists(out_file):
            with open(out_file, "rb") as handle:
                output = handle.read()
    return RunResult(status, output, log, completed.returncode == 2)


class Bed:
    """One configuration of the emulator and one way of running the
    program in it; dosx_soak.py measures each."""

    def __init__(self, name, conf, form):
        self.name = name
        self.conf = conf
        self.form = form


# How a bed runs ZORV.EXE:
#   capture       CAPTURE.COM (tests/dosx/capture.S) runs ZORV (through
#                 LAUNCH.COM for a tail that is not ASCII); what ZORV writes
#                 to handles 1 and 2 comes back as OUT.TXT and ERR.TXT
#   capture_keys  the same with standard input from KEYS.TXT
#   keys          ZORV args < KEYS.TXT, its output on the console, uncompared
#   out           ZORV args > OUT.TXT
#   keys_out      ZORV args < KEYS.TXT > OUT.TXT
#   probe         PROBE.COM (tests/dosx/probe.S), no ZORV
BEDS = {}


def _bed(name, conf, form):
    BEDS[name] = Bed(name, conf, form)


for _cpu in ("8086", "80186", "286", "286_prefetch", "386", "486", "pentium"):
    _bed(f"cpu_{_cpu}", config(cputype=_cpu), "capture")
_bed("dosv", config(dosv="jp"), "capture")
_bed("dosv_keys", config(dosv="jp"), "capture_keys")
_bed("dosv_probe", config(dosv="jp"), "probe")
_bed("keys", config(), "keys")
_bed("capture_keys", config(), "capture_keys")
# Without a configuration that ran 200 times without a crash; tools/dosx
# runs their cases. The program's own redirected output, closed when it
# ends, and DOS/V's console.
_bed("out_286", config(cputype="286"), "out")
_bed("keys_out", config(), "keys_out")
_bed("dosv_console_keys", config(dosv="jp"), "keys")

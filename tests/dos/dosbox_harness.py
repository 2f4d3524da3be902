"""Runs ZORV.EXE in a headless DOSBox against a FAT image made with mtools.

Each run gets its own folder: the image, the DOSBox configuration, and the
host folder DOSBox mounts as C: with ZORV.EXE, the key file, the batch file
that runs the program and records its exit status, and the output file.
"""

import concurrent.futures
import os
import shutil
import subprocess
import tempfile

# Tool -> the Debian package that provides it.
REQUIRED_TOOLS = {
    "dosbox": "dosbox",
    "mformat": "mtools",
    "mmd": "mtools",
    "mcopy": "mtools",
    "mattrib": "mtools",
    "mdir": "mtools",
    "fsck.fat": "dosfstools",
}

_SBIN = ["/usr/local/sbin", "/usr/sbin", "/sbin"]

# DOSBox waits this long at most; a run that hangs (a prompt that never gets
# a key) fails instead of stalling the suite.
RUN_TIMEOUT = 60


class MissingTool(Exception):
    pass


def find_tool(name):
    """Returns the tool's path; fsck.fat often lives in sbin, off a user's PATH."""
    path = shutil.which(name)
    if path is None:
        path = shutil.which(name, path=os.pathsep.join(_SBIN))
    if path is None:
        raise MissingTool(
            f"{name} not found: install the Debian package {REQUIRED_TOOLS[name]} "
            f"(apt-get install {REQUIRED_TOOLS[name]})")
    return path


def check_tools():
    """Raises MissingTool naming every missing tool and its package."""
    missing = {}
    for name, package in REQUIRED_TOOLS.items():
        try:
            find_tool(name)
        except MissingTool:
            missing.setdefault(package, []).append(name)
    if missing:
        lines = [f"{', '.join(tools)} not found: install the Debian package {package}"
                 for package, tools in missing.items()]
        lines.append(f"  apt-get install {' '.join(missing)}")
        raise MissingTool("\n".join(lines))


def _mtools_env():
    env = dict(os.environ)
    env["MTOOLS_SKIP_CHECK"] = "1"
    # 8.3 names only: DOS sees exactly what the test wrote.
    env["MTOOLS_NO_VFAT"] = "1"
    return env


def _mtool(name, *args, listing=False):
    """Runs an mtools command; returns its output. A listing's status is not
    checked: mattrib -/ reports every empty directory as "not found"."""
    result = subprocess.run([find_tool(name), *args], env=_mtools_env(),
                            capture_output=True, check=False)
    if result.returncode != 0 and not listing:
        raise RuntimeError(f"{name} {' '.join(args)} failed: "
                           f"{result.stderr.decode(errors='replace')}")
    return result.stdout.decode("latin-1")


class FatImage:
    """A FAT image file; paths are DOS style without the drive (T\\A.TXT)."""

    def __init__(self, path):
        self.path = path
        _mtool("mformat", "-C", "-f", "1440", "-i", path, "::")

    @staticmethod
    def _target(dos_path):
        return "::/" + dos_path.replace("\\", "/").strip("/")

    def mkdir(self, *dos_paths):
        for dos_path in dos_paths:
            _mtool("mmd", "-i", self.path, self._target(dos_path))

    def write(self, dos_path, data=b"x"):
        source = self.path + ".upload"
        with open(source, "wb") as handle:
            handle.write(data)
        _mtool("mcopy", "-i", self.path, source, self._target(dos_path))
        os.remove(source)

    def write_many(self, dos_dir, names, data=b"x"):
        """Writes one file per name into `dos_dir` with a single mcopy."""
        folder = self.path + ".many"
        os.makedirs(folder)
        sources = []
        for name in names:
            sources.append(os.path.join(folder, name))
            with open(sources[-1], "wb") as handle:
                handle.write(data)
        _mtool("mcopy", "-i", self.path, *sources, self._target(dos_dir) + "/")
        shutil.rmtree(folder)

    def set_attributes(self, dos_path, letters):
        """Adds attribute letters (RHSA) to one entry."""
        _mtool("mattrib", "-i", self.path, *[f"+{c.lower()}" for c in letters],
               self._target(dos_path))

    def entries(self):
        """Returns {"T\\A.TXT": "RHS", "T": "D", ...}: every entry below the
        root with its attribute letters, D for a directory."""
        listing = {}
        for line in _mtool("mattrib", "-i", self.path, "-/", "::/", listing=True).splitlines():
            if "::/" not in line:
                continue
            flags, target = line.split("::/", 1)
            if not target:
                continue
            listing[target.replace("/", "\\")] = "".join(
                c for c in "RHSA" if c in flags)
        for line in _mtool("mdir", "-i", self.path, "-/", "-b", "-a", "::/", listing=True).splitlines():
            line = line.strip()
            if line.startswith("::/") and line.endswith("/"):
                name = line[3:-1].replace("/", "\\")
                listing[name] = "D" + listing.get(name, "").replace("A", "")
        return listing

    def fsck(self):
        """Returns (clean, report) from fsck.fat -n."""
        result = subprocess.run([find_tool("fsck.fat"), "-n", self.path],
                                capture_output=True, check=False)
        report = (result.stdout + result.stderr).decode(errors="replace")
        return result.returncode == 0, report


_CONFIG = """\
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cputype=386
cycles={cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
mididevice=none
[autoexec]
mount c "{host}"
imgmount d "{image}" -t floppy
{folders}c:
call RUN.BAT
exit
"""

# The exit status goes into STATUS.TXT: IF ERRORLEVEL n is true for n and
# above, so the chain tests from the top.
_BATCH = """\
@echo off
{command}
if errorlevel 3 goto high
if errorlevel 2 goto two
if errorlevel 1 goto one
echo 0> STATUS.TXT
goto end
:one
echo 1> STATUS.TXT
goto end
:two
echo 2> STATUS.TXT
goto end
:high
echo 3> STATUS.TXT
:end
"""


class RunResult:
    def __init__(self, status, output, log):
        self.status = status  # 0, 1, 2, or 3 for 3 and above; None if not run
        self.output = output  # bytes of standard output (OUT.TXT)
        self.log = log


def prepare_drive_c(workdir, command, files):
    """Makes workdir/host, the folder mounted as C:, holding `files` ({name
    on C: -> host path or bytes}) and RUN.BAT, which runs `command` and
    keeps its exit status in STATUS.TXT. Returns the folder."""
    host = os.path.join(workdir, "host")
    os.makedirs(host, exist_ok=True)
    for name, content in (files or {}).items():
        target = os.path.join(host, name)
        if isinstance(content, bytes):
            with open(target, "wb") as handle:
                handle.write(content)
        else:
            shutil.copy(content, target)
    with open(os.path.join(host, "RUN.BAT"), "wb") as handle:
        handle.write(_BATCH.format(command=command).replace("\n", "\r\n").encode("ascii"))
    return host


def run_dos(workdir, image, command, files=None, cycles="max", timeout=RUN_TIMEOUT,
            folders=None):
    """Runs one DOS `command` from C: in DOSBox with `image` as D:, and each
    of `folders` ({drive letter: host folder}) mounted, after copying
    `files` ({name on C: -> host path or bytes}) to C:, at DOSBox's `cycles`
    setting, for at most `timeout` seconds. Returns a RunResult; OUT.TXT is
    whatever the command wrote there."""
    host = prepare_drive_c(workdir, command, files)
    config = os.path.join(workdir, "dosbox.conf")
    mounts = "".join(f'mount {letter} "{folder}"\n' for letter, folder in (folders or {}).items())
    with open(config, "w", encoding="ascii") as handle:
        handle.write(_CONFIG.format(host=host, image=image.path, cycles=cycles, folders=mounts))
    env = dict(os.environ)
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=workdir)
    try:
        completed = subprocess.run(
            [find_tool("dosbox"), "-conf", config, "-noconsole", "-exit"],
            cwd=workdir, env=env, capture_output=True, timeout=timeout, check=False)
        log = (completed.stdout + completed.stderr).decode(errors="replace")
    except subprocess.TimeoutExpired:
        return RunResult(None, b"", "DOSBox timed out")
    status = None
    status_file = os.path.join(host, "STATUS.TXT")
    if os.path.exists(status_file):
        with open(status_file, "rb") as handle:
            status = int(handle.read().strip() or b"-1")
    output = b""
    out_file = os.path.join(host, "OUT.TXT")
    if os.path.exists(out_file):
        with open(out_file, "rb") as handle:
            output = handle.read()
    return RunResult(status, output, log)


def run_zorv(exe, workdir, image, args, keys=b"", environment=None, folders=None):
    """Runs ZORV args < KEYS.TXT > OUT.TXT in DOSBox with `image` as D:
    and `folders` mounted (run_dos), after SET NAME=value for each of
    `environment`. The key file holds `keys` and nothing more: ZORV.EXE
    reads redirected keys only at its questions, and tells the file's
    end."""
    command = f"ZORV {args}" if args else "ZORV"
    setup = "".join(f"SET {name}={value}\n" for name, value in (environment or {}).items())
    return run_dos(workdir, image, setup + command + " < KEYS.TXT > OUT.TXT",
                   {"ZORV.EXE": exe, "KEYS.TXT": keys}, folders=folders)


def launch_data(tail, length, environment, program=b"ZORV.EXE", stderr_file=b"", keys=()):
    """Returns LAUNCH.DAT (tests/dos/launch.S) for a run of `program` with the
    command-tail text `tail` (bytes, its first blank included) under the
    length byte `length`, the environment {name: value} and no other, keys
    (character, scan code) put in the BIOS keyboard buffer, and handle 2
    sent to `stderr_file` when it is not empty."""
    assert len(tail) <= 127 and len(keys) <= 15
    data = bytes([length]) + tail.ljust(127, b"\r")
    data += program.ljust(64, b"\0") + stderr_file.ljust(64, b"\0")
    data += bytes([len(keys)]) + b"".join(bytes([char, scan]) for char, scan in keys)
    data = data.ljust(304, b"\0")
    for name, value in environment.items():
        data += f"{name}={value}".encode("cp932") + b"\0"
    return data + b"\0"


def run_launched(launcher, exe, workdir, image, data, keys=None):
    """Runs LAUNCH > OUT.TXT in DOSBox with `image` as D:, the launcher
    reading `data` (launch_data) and running ZORV.EXE; with `keys`, standard
    input comes from a file of them, else it is the console."""
    files = {"ZORV.EXE": exe, "LAUNCH.COM": launcher, "LAUNCH.DAT": data}
    command = "LAUNCH > OUT.TXT"
    if keys is not None:
        files["KEYS.TXT"] = keys
        command = "LAUNCH < KEYS.TXT > OUT.TXT"
    return run_dos(workdir, image, command, files)


def run_cases(names, run_case, prefix, label, workers):
    """Runs `run_case(name, root)` for every name, `workers` at a time, in
    one temporary root named by `prefix`; prints each verdict and its
    errors, then a count of the `label` cases that passed. Returns the exit
    status: 1 when any case failed."""
    failures = 0
    with tempfile.TemporaryDirectory(prefix=prefix) as root:
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            futures = [pool.submit(run_case, name, root) for name in names]
            for future in concurrent.futures.as_completed(futures):
                name, errors = future.result()
                print(f"{'FAIL' if errors else 'ok  '} {name}")
                for error in errors:
                    print(f"    {error}")
                failures += bool(errors)
    print(f"{len(names) - failures} of {len(names)} {label} cases passed")
    return 1 if failures else 0

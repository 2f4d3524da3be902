#!/usr/bin/env python3
"""Measures ZORV.EXE: its size, the data segment it uses at its deepest
walk, and how long DOSBox takes to delete 1,000 files with it against
DOSBox's own DEL.

usage: bench/dos_measure.py [BUILD_DIR]     (default: build)

Builds the targets zorv_dos and zorv_dos_measure in BUILD_DIR first. Times
are taken on the host around whole DOSBox runs; the median of an empty run
(DOSBox starting, mounting the image and exiting) is subtracted.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))

import dosbox_harness as dosbox  # noqa: E402

REPEATS = 5
FILE_COUNT = 1000
# 30 levels of one-letter names: D:\T\A\B\...\3 is 64 characters.
LEVELS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"


def build(build_dir):
    subprocess.run(["cmake", "--build", build_dir, "--target", "zorv_dos", "zorv_dos_measure"],
                   check=True, stdout=subprocess.DEVNULL)


def exe_figures(exe):
    with open(exe, "rb") as handle:
        image = handle.read()
    ss = int.from_bytes(image[0x0E:0x10], "little")
    code = ss * 16
    return {"size": len(image), "code": code, "data_in_file": len(image) - 32 - code}


def deepest_walk(measuring_exe, work):
    """Runs the measuring build on a 30-level tree; returns its report."""
    os.makedirs(work)
    image = dosbox.FatImage(os.path.join(work, "deep.img"))
    path = "T"
    image.mkdir(path)
    image.write(path + "\\FILE0000.TXT")
    for letter in LEVELS:
        path += "\\" + letter
        image.mkdir(path)
        image.write(path + "\\FILE0000.TXT")
    deepest = "D:\\" + path
    result = dosbox.run_dos(work, image, "ZORV /m D:\\T > OUT.TXT", {"ZORV.EXE": measuring_exe})
    left = image.entries()
    match = re.search(rb"MEASURE (.*) of 65536", result.output)
    if result.status != 0 or left or match is None:
        raise SystemExit(f"deep walk failed: status {result.status}, left {sorted(left)}, "
                         f"output {result.output!r}")
    fields = dict(item.split("=") for item in match.group(1).decode().split())
    fields = {key: int(value) for key, value in fields.items()}
    fields["deepest_path"] = len(deepest)
    return fields


def timed(work, master, command, files):
    """Returns seconds for one DOSBox run on a fresh copy of `master`, and
    what the image holds afterwards."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = dosbox.FatImage.__new__(dosbox.FatImage)
    image.path = os.path.join(work, "d.img")
    shutil.copy(master, image.path)
    start = time.perf_counter()
    result = dosbox.run_dos(work, image, command, files)
    elapsed = time.perf_counter() - start
    if result.status is None:
        raise SystemExit(f"{command}: no status\n{result.log}")
    return elapsed, image.entries()


def thousand_files(exe, root):
    master = os.path.join(root, "thousand.img")
    image = dosbox.FatImage(master)
    image.mkdir("T")
    image.write_many("T", [f"F{i:04d}.TXT" for i in range(FILE_COUNT)])
    runs = {
        "empty": ("rem", {}, None),
        "zorv": ("ZORV /m D:\\T > OUT.TXT", {"ZORV.EXE": exe}, {}),
        "del": ("DEL D:\\T\\*.* > OUT.TXT", {}, {"T": "D"}),
    }
    times = {name: [] for name in runs}
    work = os.path.join(root, "run")
    for _ in range(REPEATS):
        # Interleaved, so drift in the host's load hits all three alike.
        for name, (command, files, expected) in runs.items():
            elapsed, left = timed(work, master, command, files)
            if expected is not None and left != expected:
                raise SystemExit(f"{name} left {len(left)} entries")
            times[name].append(elapsed)
    return {name: statistics.median(values) for name, values in times.items()}


def main(argv):
    build_dir = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(ROOT, "build"))
    dosbox.check_tools()
    build(build_dir)
    exe = os.path.join(build_dir, "ZORV.EXE")
    figures = exe_figures(exe)
    print(f"ZORV.EXE: {figures['size']} bytes ({figures['size'] / 1024:.1f} KB; goal 12 KB, "
          f"limit 16 KB): code {figures['code']}, constants and data {figures['data_in_file']}")
    with tempfile.TemporaryDirectory(prefix="zorv-bench-") as root:
        deep = deepest_walk(os.path.join(build_dir, "ZORVMEAS.EXE"), os.path.join(root, "deep"))
        print(f"data segment at the deepest walk ({len(LEVELS)} levels below D:\\T, "
              f"{deep['deepest_path']}-character path): {deep['used']} of 65536 bytes used "
              f"(static {deep['static']}, heap high-water {deep['heap']}, stack {deep['stack']} "
              f"of its {deep['reserve']} reserved)")
        times = thousand_files(exe, root)
    zorv = times["zorv"] - times["empty"]
    dos_del = times["del"] - times["empty"]
    print(f"{FILE_COUNT} files in one directory, DOSBox, median of {REPEATS}: "
          f"empty run {times['empty']:.2f} s; zorv /m {zorv:.2f} s; DEL *.* {dos_del:.2f} s; "
          f"zorv/DEL {zorv / dos_del:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

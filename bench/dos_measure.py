#!/usr/bin/env python3
"""Measures ZORV.EXE: its size, the data segment it uses at its deepest
walk, what one DOS call costs in DOSBox, and how long DOSBox takes to
delete with zorv: a directory's files against the floor (FLOOR.COM, which
only does find-first, find-next and delete) and against DOSBox's own DEL,
and a tree of subdirectories against the tree floor (TREEFLR.COM, which
makes the calls zorv must make and nothing else).

usage: bench/dos_measure.py [BUILD_DIR] [--rounds N] [--files N,N]
                            [--tree DIRSxFILES] [--cycles SETTING,SETTING]
                            [--jobs N]

BUILD_DIR defaults to build; the targets zorv_dos, zorv_dos_measure and
zorv_dos_bench are built there first. Defaults: 5 rounds, 1000 and 2000
files, a tree of 20 subdirectories of 50 files (--tree none: no tree),
DOSBox cycles auto, fixed 3000 and max, one run at a time (--jobs 3 runs
the cycles settings side by side, each its own DOSBox).

Times are taken on the host around whole DOSBox runs, and the median of
an empty run (DOSBox starting, mounting the image, running REM and
exiting) is subtracted. Each round runs the empty run and the contenders
on fresh copies of one image, in an order that rotates from round to
round; a ratio is the median of the rounds' ratios. zorv runs as
ZORV /m /r D:\\T: like the floors and DEL it then deletes everything below
T and keeps T. Every run must leave exactly the directory T.

The exit status is 0 when every run succeeded, zorv is at most 1.1 times
the floor on the flat directories and at most 1.5 times the tree floor on
the tree, at auto and at fixed 3000.
"""

import argparse
import concurrent.futures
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

# 30 levels of one-letter names: D:\T\A\B\...\3 is 64 characters.
LEVELS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"
# Settings at which zorv must stay near the floor.
TARGET_CYCLES = ("auto", "fixed 3000")
TARGET_RATIO = 1.1
# The tree floor makes every call zorv must make: zorv may add half again.
TREE_TARGET_RATIO = 1.5
CALLS_PER_RUN = 10000
# DOS functions priced one by one: the key poll, the DTA's get and set,
# and one that does nothing (get the current drive) for comparison.
PRICED_CALLS = [("0B", "key poll (0Bh)"), ("2F", "get DTA (2Fh)"), ("1A", "set DTA (1Ah)"),
                ("19", "current drive (19h)")]
# CALLS LOOP: 10,000 rounds of 100 instructions and no call.
LOOP_INSTRUCTIONS = 10000 * 100
# A deletion run of 2,000 files takes DOSBox about 20 s.
RUN_LIMIT = 900


def build(build_dir):
    subprocess.run(["cmake", "--build", build_dir, "--target", "zorv_dos", "zorv_dos_measure",
                    "zorv_dos_bench"], check=True, stdout=subprocess.DEVNULL)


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


def timed(work, master, command, files, cycles):
    """Returns seconds for one DOSBox run on a fresh copy of `master`, and
    what the image holds afterwards."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = dosbox.FatImage.__new__(dosbox.FatImage)
    image.path = os.path.join(work, "d.img")
    shutil.copy(master, image.path)
    start = time.perf_counter()
    result = dosbox.run_dos(work, image, command, files, cycles=cycles, timeout=RUN_LIMIT)
    elapsed = time.perf_counter() - start
    if result.status is None:
        raise SystemExit(f"{command} at cycles {cycles}: no status\n{result.log}")
    return elapsed, image.entries()


def call_prices(calls_com, cycles, root, rounds):
    """Returns {function: microseconds a call} at `cycles`, and under
    "LOOP" the emulated instructions a millisecond."""
    image = dosbox.FatImage(os.path.join(root, "calls.img"))
    work = os.path.join(root, "calls")
    runs = {"empty": ("rem", {})}
    for function, _ in PRICED_CALLS + [("LOOP", "")]:
        runs[function] = (f"CALLS {function}", {"CALLS.COM": calls_com})
    times = {name: [] for name in runs}
    for _ in range(rounds):
        for name, (command, files) in runs.items():
            elapsed, _ = timed(work, image.path, command, files, cycles)
            times[name].append(elapsed)
    empty = statistics.median(times["empty"])
    prices = {name: (statistics.median(values) - empty) / CALLS_PER_RUN * 1e6
              for name, values in times.items() if name != "empty"}
    # Instructions a millisecond, for the loop.
    prices["LOOP"] = LOOP_INSTRUCTIONS / ((statistics.median(times["LOOP"]) - empty) * 1000)
    return prices


def timed_rounds(master, runs, cycles, root, rounds):
    """Runs `runs` ([(name, command, files, expected entries or None)]) on
    fresh copies of `master`, `rounds` times in a rotating order; returns
    {name: [seconds per round]}."""
    times = {name: [] for name, _, _, _ in runs}
    work = os.path.join(root, "run")
    for round_number in range(rounds):
        # A rotating order: whoever runs first after a warm or cold host
        # changes from round to round.
        shift = round_number % len(runs)
        for name, command, files, expected in runs[shift:] + runs[:shift]:
            elapsed, left = timed(work, master, command, files, cycles)
            if expected is not None and left != expected:
                raise SystemExit(f"{name} at cycles {cycles} left {len(left)} entries: "
                                 f"{sorted(left)[:5]}")
            times[name].append(elapsed)
    return times


def deletions(programs, count, cycles, root, rounds):
    """Times the empty run, the floor, zorv and DEL on `count` files;
    returns {name: [seconds per round]}."""
    master = os.path.join(root, "files.img")
    image = dosbox.FatImage(master)
    image.mkdir("T")
    image.write_many("T", [f"F{i:04d}.TXT" for i in range(count)])
    runs = [
        ("empty", "rem", {}, None),
        ("floor", "FLOOR D:\\T > OUT.TXT", {"FLOOR.COM": programs["floor"]}, {"T": "D"}),
        ("zorv", "ZORV /m /r D:\\T > OUT.TXT", {"ZORV.EXE": programs["zorv"]}, {"T": "D"}),
        ("del", "DEL D:\\T\\*.* > OUT.TXT", {}, {"T": "D"}),
    ]
    return timed_rounds(master, runs, cycles, root, rounds)


def tree_deletions(programs, shape, cycles, root, rounds):
    """Times the empty run, the tree floor and zorv on T holding `shape`
    (subdirectories, files in each); returns {name: [seconds per round]}."""
    dirs, files = shape
    master = os.path.join(root, "tree.img")
    image = dosbox.FatImage(master)
    image.mkdir("T")
    for index in range(dirs):
        image.mkdir(f"T\\D{index:02d}")
        image.write_many(f"T\\D{index:02d}", [f"F{i:04d}.TXT" for i in range(files)])
    runs = [
        ("empty", "rem", {}, None),
        ("floor", "TREEFLR D:\\T > OUT.TXT", {"TREEFLR.COM": programs["tree_floor"]}, {"T": "D"}),
        ("zorv", "ZORV /m /r D:\\T > OUT.TXT", {"ZORV.EXE": programs["zorv"]}, {"T": "D"}),
    ]
    return timed_rounds(master, runs, cycles, root, rounds)


def summary(times):
    """Returns the net medians, the median per-round ratios of zorv to the
    floor and to DEL (None without DEL), and the empty run's median."""
    empty = statistics.median(times["empty"])
    net = {name: statistics.median(values) - empty for name, values in times.items()
           if name != "empty"}

    # Each round's empty run is subtracted from that round's runs.
    def ratio(other):
        return statistics.median((z - e) / (o - e) for e, z, o in
                                 zip(times["empty"], times["zorv"], times[other]))

    return net, ratio("floor"), ratio("del") if "del" in times else None, empty


def measure_setting(programs, counts, shape, cycles, root, rounds):
    os.makedirs(root)
    prices = call_prices(programs["calls"], cycles, root, rounds)
    results = {}
    for count in counts:
        results[count] = summary(deletions(programs, count, cycles, root, rounds))
    tree = summary(tree_deletions(programs, shape, cycles, root, rounds)) if shape else None
    return prices, results, tree


def parse_shape(text):
    """Returns (subdirectories, files in each) for "20x50", None for "none"."""
    if text == "none":
        return None
    dirs, files = (int(part) for part in text.split("x"))
    if not 0 < dirs <= 100 or files < 0:
        raise SystemExit(f"--tree {text}: 1 to 100 subdirectories of any number of files")
    return dirs, files


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--files", default="1000,2000")
    parser.add_argument("--tree", default="20x50")
    parser.add_argument("--cycles", default="auto,fixed 3000,max")
    parser.add_argument("--jobs", type=int, default=1)
    args = parser.parse_args(argv[1:])
    build_dir = os.path.abspath(args.build_dir)
    counts = [int(count) for count in args.files.split(",")]
    shape = parse_shape(args.tree)
    settings = args.cycles.split(",")

    dosbox.check_tools()
    build(build_dir)
    exe = os.path.join(build_dir, "ZORV.EXE")
    programs = {"zorv": exe, "floor": os.path.join(build_dir, "FLOOR.COM"),
                "calls": os.path.join(build_dir, "CALLS.COM"),
                "tree_floor": os.path.join(build_dir, "TREEFLR.COM")}
    figures = exe_figures(exe)
    print(f"ZORV.EXE: {figures['size']} bytes ({figures['size'] / 1024:.1f} KB; limit 12 KB): "
          f"code {figures['code']}, constants and data {figures['data_in_file']}")
    with tempfile.TemporaryDirectory(prefix="zorv-bench-") as root:
        deep = deepest_walk(os.path.join(build_dir, "ZORVMEAS.EXE"), os.path.join(root, "deep"))
        print(f"data segment at the deepest walk ({len(LEVELS)} levels below D:\\T, "
              f"{deep['deepest_path']}-character path): {deep['used']} of 65536 bytes used "
              f"(static {deep['static']}, heap high-water {deep['heap']}, stack {deep['stack']} "
              f"of its {deep['reserve']} reserved)")
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = {cycles: pool.submit(measure_setting, programs, counts, shape, cycles,
                                           os.path.join(root, f"cycles{index}"), args.rounds)
                       for index, cycles in enumerate(settings)}
            measured = {cycles: future.result() for cycles, future in futures.items()}

    print(f"\nOne DOS call, microseconds (median of {args.rounds} runs of {CALLS_PER_RUN} calls, "
          "empty run subtracted):\n")
    print("| cycles | " + " | ".join(label for _, label in PRICED_CALLS) +
          " | loop, instructions a ms |")
    print("|---|" + "---|" * (len(PRICED_CALLS) + 1))
    for cycles in settings:
        prices = measured[cycles][0]
        print(f"| {cycles} | " + " | ".join(f"{prices[function]:.1f}"
                                            for function, _ in PRICED_CALLS) +
              f" | {prices['LOOP']:,.0f} |")

    print(f"\nDeleting the files of one directory, seconds (median of {args.rounds} rounds, "
          "empty run subtracted):\n")
    print("| cycles | files | floor | zorv /m /r | DEL | zorv/floor | zorv/DEL | empty run |")
    print("|---|---|---|---|---|---|---|---|")
    held = True
    tree_held = True
    for cycles in settings:
        for count in counts:
            net, floor_ratio, del_ratio, empty = measured[cycles][1][count]
            print(f"| {cycles} | {count:,} | {net['floor']:.2f} | {net['zorv']:.2f} | "
                  f"{net['del']:.2f} | {floor_ratio:.2f} | {del_ratio:.2f} | {empty:.2f} |")
            if cycles in TARGET_CYCLES and floor_ratio > TARGET_RATIO:
                held = False
    if shape:
        dirs, files = shape
        print(f"\nDeleting a tree of {dirs} subdirectories of {files:,} files, seconds (median of "
              f"{args.rounds} rounds, empty run subtracted):\n")
        print("| cycles | tree floor | zorv /m /r | zorv/tree floor | empty run |")
        print("|---|---|---|---|---|")
        for cycles in settings:
            net, floor_ratio, _, empty = measured[cycles][2]
            print(f"| {cycles} | {net['floor']:.2f} | {net['zorv']:.2f} | {floor_ratio:.2f} | "
                  f"{empty:.2f} |")
            if cycles in TARGET_CYCLES and floor_ratio > TREE_TARGET_RATIO:
                tree_held = False
    print(f"\ntarget (zorv at most {TARGET_RATIO} times the floor at "
          f"{' and '.join(TARGET_CYCLES)}): {'holds' if held else 'missed'}")
    if shape:
        print(f"tree target (zorv at most {TREE_TARGET_RATIO} times the tree floor at "
              f"{' and '.join(TARGET_CYCLES)}): {'holds' if tree_held else 'missed'}")
    return 0 if held and tree_held else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

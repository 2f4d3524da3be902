"""Runs the DOSBox-X cases of one bed again and again and counts how the
runs ended: the measure by which a bed enters the test command (200 runs,
no crash) or stays out of it.

usage: dosx_soak.py ZORV.EXE BED [--runs N] [--jobs J] [--set SECTION.KEY=VALUE ...]

BED is a name of dosx_harness.BEDS; its cases (dosx_tests.py) take turns
until N runs (default 200) have been made, J at a time (default the number
of processors). --set changes one line of the bed's configuration, to
measure what a setting does (--set dos.ansi.sys=true). Every crash is
printed with the emulator's stack. The exit status is 1 when any run
crashed or gave a wrong answer.
"""

import argparse
import collections
import concurrent.futures
import os
import sys
import tempfile

import dosx_harness as dosx
import dosx_tests


def changed(conf, setting):
    """`conf` with `setting` (SECTION.KEY=VALUE) in place of its line, or
    added to its section."""
    name, _, value = setting.partition("=")
    section, _, key = name.partition(".")
    lines = conf.splitlines()
    header = f"[{section}]"
    if header not in lines:
        lines[lines.index("[autoexec]"):lines.index("[autoexec]")] = [header]
    start = lines.index(header) + 1
    end = start
    while end < len(lines) and not lines[end].startswith("["):
        end += 1
    for at in range(start, end):
        if lines[at].split("=", 1)[0].strip() == key:
            lines[at] = f"{key}={value}"
            break
    else:
        lines.insert(end, f"{key}={value}")
    return "\n".join(lines) + "\n"


def one_run(exe, name, bed, root):
    """Returns ("passed" | "crashed" | "wrong" | "no run", detail)."""
    workdir = tempfile.mkdtemp(prefix=name + ".", dir=root)
    check = dosx_tests.DosxCheck(exe, workdir, bed)
    try:
        dosx_tests.CASES[name][2](check)
        check.expect_clean()
    except Exception as error:  # a run that left nothing to read
        check.fail(f"{type(error).__name__}: {error}")
    result = check.result
    if result is not None and result.crashed:
        return "crashed", result.log
    if result is None or result.status is None:
        return "no run", "\n".join(check.errors)
    return ("wrong", "\n".join(check.errors)) if check.errors else ("passed", "")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("exe")
    parser.add_argument("bed", choices=sorted(dosx.BEDS))
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--set", action="append", default=[], dest="settings")
    options = parser.parse_args(argv[1:])
    try:
        dosx.check_tools()
    except dosx.MissingTool as missing:
        print(f"DOSBox-X runs cannot start:\n{missing}", file=sys.stderr)
        return 1
    exe = os.path.abspath(options.exe)
    bed = dosx.BEDS[options.bed]
    conf = bed.conf
    for setting in options.settings:
        conf = changed(conf, setting)
    bed = dosx.Bed(bed.name, conf, bed.form)
    names = [name for name, case in dosx_tests.CASES.items() if case[1] == options.bed]
    if not names:
        print(f"no case runs on the bed {options.bed}", file=sys.stderr)
        return 1
    counts = collections.Counter()
    crash_sites = collections.Counter()
    with tempfile.TemporaryDirectory(prefix=f"zorv-dosx-soak-{options.bed}-") as root:
        with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
            futures = [pool.submit(one_run, exe, names[run % len(names)], bed, root)
                       for run in range(options.runs)]
            for future in concurrent.futures.as_completed(futures):
                outcome, detail = future.result()
                counts[outcome] += 1
                if outcome == "crashed":
                    # The trap and the innermost frames name where it happened.
                    lines = [line.strip() for line in detail.splitlines()]
                    trap = next((line.split("crashed: ", 1)[1] for line in lines
                                 if "crashed: " in line), "?")
                    frames = [line for line in lines if line.startswith("at ")]
                    crash_sites[f"{trap}: " + " <- ".join(frames[:3])] += 1
                elif outcome != "passed":
                    print(f"{outcome}: {detail}")
    for site, count in crash_sites.most_common():
        print(f"crash x{count}: {site}")
    print(f"{options.bed}{''.join(' ' + s for s in options.settings)}: {options.runs} runs "
          f"of {len(names)} cases: {counts['passed']} passed, {counts['crashed']} crashed, "
          f"{counts['wrong']} wrong, {counts['no run']} did not run")
    return 0 if counts["passed"] == options.runs else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""ZORV.EXE's refusals to run, in DOSBox: a processor older than the 80386
and a DOS older than 3.0.

usage: dos_refusals.py ZORV.EXE [ZORVCPU.EXE]

DOSBox emulates nothing older than a 386, so the processor refusal is
shown by ZORVCPU.EXE, the build whose start code takes that branch after
its test. The version refusal is shown by ZORV.EXE itself under DOSBox's
VER SET. Each refusal must print its one message, end with status 1 and
leave the tree alone; DOS 3.0 itself must be accepted.
"""

import os
import sys
import tempfile
import traceback

import dosbox_harness as dosbox
from dos_end_to_end import SIBLING, SIBLING_LEFT, Check, dos_text

NEEDS_386 = dos_text("\n\a80386 以降の CPU が必要です")
NEEDS_DOS3 = dos_text("\n\aDOS 3.0 以降が必要です")

TREE = {"T\\": "", "T\\A.TXT": "R", "T\\SUB\\": "", "T\\SUB\\B.TXT": "", **SIBLING}
TREE_LEFT = {"T": "D", "T\\A.TXT": "RA", "T\\SUB": "D", "T\\SUB\\B.TXT": "A", **SIBLING_LEFT}

# name -> (which program, DOS version DOSBox reports or None, expected
# status, output, what the image holds afterwards)
CASES = {
    "processor_refused": ("cpu", None, 1, NEEDS_386, TREE_LEFT),
    "processor_refused_before_usage": ("cpu", None, 1, NEEDS_386, TREE_LEFT),
    "dos_2_11_refused": ("zorv", "2 11", 1, NEEDS_DOS3, TREE_LEFT),
    "dos_2_0_refused": ("zorv", "2 0", 1, NEEDS_DOS3, TREE_LEFT),
    "dos_1_25_refused": ("zorv", "1 25", 1, NEEDS_DOS3, TREE_LEFT),
    "dos_3_0_runs": ("zorv", "3 0", 0, b"", SIBLING_LEFT),
}


def run_case(programs, name, root):
    program, version, status, output, left = CASES[name]
    workdir = tempfile.mkdtemp(prefix=name + ".", dir=root)
    try:
        check = Check(programs[program], workdir)
        check.tree(TREE)
        # With no arguments the program would show its usage screen: the
        # refusal must come before any of the program's own logic.
        args = "" if name.endswith("_before_usage") else " /m D:\\T"
        command = f"ZORV{args} > OUT.TXT"
        if version is not None:
            command = f"ver set {version}\n{command}"
        check.result = dosbox.run_dos(workdir, check.image, command,
                                      {"ZORV.EXE": programs[program]})
        if check.result.status is None:
            check.fail(f"no exit status recorded; DOSBox said:\n{check.result.log}")
        check.expect_status(status)
        check.expect_output(output)
        check.expect_entries(left)
        check.expect_clean()
        return name, check.errors
    except Exception:  # a broken fixture is a failure too, with its trace
        return name, [traceback.format_exc()]


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    programs = {"zorv": os.path.abspath(argv[1])}
    names = [name for name, case in CASES.items() if case[0] == "zorv"]
    if len(argv) == 3:
        programs["cpu"] = os.path.abspath(argv[2])
        names = list(CASES)
    try:
        dosbox.check_tools()
    except dosbox.MissingTool as missing:
        print(f"DOS tests cannot run:\n{missing}", file=sys.stderr)
        return 1
    for path in programs.values():
        if not os.path.exists(path):
            print(f"{path} does not exist: build it first", file=sys.stderr)
            return 1
    return dosbox.run_cases(names, lambda name, root: run_case(programs, name, root),
                            "zorv-refusals-", "refusal", min(6, os.cpu_count() or 2))


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""ZORV.EXE in DOSBox-X (tests/dosx/dosx_harness.py): what DOSBox 0.74
cannot show.

usage: dosx_tests.py ZORV.EXE GROUP [case ...]

GROUP is one of:
  processors  the refusal on an 8086, 80186 and 80286 for real, and runs on
              a 386, 486 and Pentium
  dosv        Japanese DOS/V (a lead-byte table): names whose second byte
              is 5Ch, written into the image byte by byte
  attributes  hidden, read-only and system files and directories on the
              image, asked about with keys from a file, and under /m
  unstable    cases whose bed has no configuration that ran 200 times
              without a crash; never part of the test command (tools/dosx)

Each case builds its own image, runs once in its own Node process, then
reads the image back entry by entry (tests/dos/fat_entries.py) and checks
it with fsck.fat -n. A crash of the emulator fails the case; nothing is
run again.
"""

import os
import struct
import subprocess
import sys
import tempfile
import traceback

import dosx_harness as dosx
import dosbox_harness as dosbox
import fat_entries as fat
from dos_end_to_end import SIBLING, Check, dos_text, prompt, NOT_DELETED
from dos_refusals import NEEDS_386


def raw(path):
    """The raw names of a path ("T\\表示\\予.TXT"): 11 bytes a component,
    in Shift-JIS."""
    names = []
    for part in path.rstrip("\\").split("\\"):
        base, _, extension = part.partition(".")
        names.append(base.encode("cp932").ljust(8) + extension.encode("cp932").ljust(3))
        assert len(names[-1]) == 11, part
    return tuple(names)


class DosxCheck(Check):
    """tests/dos's Check, run in DOSBox-X on one bed (dosx_harness.BEDS)."""

    def __init__(self, exe, workdir, bed):
        super().__init__(exe, workdir)
        self.bed = bed
        self.probe_exe = os.path.join(os.path.dirname(exe), "PROBE.COM")
        self.capture_exe = os.path.join(os.path.dirname(exe), "CAPTURE.COM")

    def tree(self, entries):
        """Check.tree for names in any Shift-JIS: each path is made under
        ASCII stand-ins, which are then overwritten with the real bytes."""
        stand_ins = {}

        def stand_in(path):
            parts = path.rstrip("\\").split("\\")
            made = []
            for depth in range(len(parts)):
                name = parts[depth]
                if not name.isascii():
                    key = "\\".join(parts[:depth + 1])
                    name = stand_ins.setdefault(key, f"Q{len(stand_ins)}")
                made.append(name)
            return "\\".join(made) + ("\\" if path.endswith("\\") else "")

        super().tree({stand_in(path): attributes for path, attributes in entries.items()})
        disk = fat.Fat12(self.image.path)
        # Deepest first: a rename must find its parents by their stand-ins.
        for real in sorted(stand_ins, key=lambda key: -key.count("\\")):
            disk.rename(raw(stand_in(real)), raw(real)[-1])
        disk.save()

    def _run(self, command, files):
        self.before_disk = fat.Fat12(self.image.path)
        self.before = self.before_disk.listing()
        self.before_entries = self.image.entries()
        self.result = dosx.run_dos(self.workdir, self.image, command, files, self.bed.conf)
        if self.result.crashed:
            self.fail(f"the emulator crashed:\n{self.result.log}")
        elif self.result.status is None:
            self.fail(f"no exit status recorded:\n{self.result.log}")
        return self.result

    def run(self, args, keys=b""):
        """Runs ZORV with `args` as the bed says (dosx_harness.BEDS)."""
        form = self.bed.form
        files = {"ZORV.EXE": self.exe}
        if form.startswith("capture"):
            files["CAPTURE.COM"] = self.capture_exe
            command = f"CAPTURE ZORV.EXE {args}".rstrip()
            if not args.isascii():
                # The shell's batch file is ASCII; LAUNCH.COM (a 386's
                # program) hands the tail over byte for byte.
                tail = (" " + args).encode("cp932")
                files.update({"LAUNCH.COM": self.launcher,
                              "LAUNCH.DAT": dosbox.launch_data(tail, len(tail), {})})
                command = "CAPTURE LAUNCH.COM"
        elif form in ("keys", "out", "keys_out"):
            command = f"ZORV {args}" if args else "ZORV"
        else:
            raise ValueError(f"bed {self.bed.name} does not run ZORV")
        if form in ("capture_keys", "keys", "keys_out"):
            files["KEYS.TXT"] = keys
            command += " < KEYS.TXT"
        if form in ("out", "keys_out"):
            command += " > OUT.TXT"
        return self._run(command, files)

    def probe(self, lines):
        """Runs PROBE.COM (tests/dosx/probe.S) on `lines` ("F D:\\T\\*.*",
        ...); returns its records as (op, carry, ax, cx, extra bytes)."""
        request = b"".join(line.encode("cp932") + b"\r\n" for line in lines)
        self._run("PROBE", {"PROBE.COM": self.probe_exe, "PROBE.IN": request})
        path = os.path.join(self.workdir, "host", "PROBE.OUT")
        data = open(path, "rb").read() if os.path.exists(path) else b""
        records = []
        at = 0
        extra_sizes = {"E": 43, "T": 128, "L": 16}
        while at < len(data):
            op = chr(data[at])
            if op == "E":
                records.append(("E", None, None, None, data[at + 1:at + 44]))
                at += 44
                continue
            carry, ax, cx = data[at + 1], *struct.unpack_from("<HH", data, at + 2)
            size = extra_sizes.get(op, 0) if op != "E" else 0
            records.append((op, carry, ax, cx, data[at + 6:at + 6 + size]))
            at += 6 + size
        return records

    def expect_clean(self):
        """fsck.fat -n finds nothing wrong. It takes any name holding 5Ch
        for a bad one, so those are first written as plain names into a
        copy of the image; expect_removed has compared their bytes."""
        disk = fat.Fat12(self.image.path)
        awkward = [path for path in disk.listing() if any(0x5C in name for name in path)]
        if not awkward:
            return super().expect_clean()
        copy = self.image.path + ".plain"
        disk.path = copy
        for number, path in enumerate(sorted(awkward, key=len, reverse=True)):
            disk.rename(path, f"Z{number:07d}   ".encode("ascii"))
        disk.save()
        result = subprocess.run([dosx.find_tool("fsck.fat"), "-n", copy], capture_output=True,
                                check=False)
        if result.returncode != 0:
            report = (result.stdout + result.stderr).decode(errors="replace")
            self.fail(f"fsck.fat -n reports, the names holding 5Ch written as plain ones:\n"
                      f"{report}")

    def expect_removed(self, paths):
        """Every entry on the image is byte for byte as before the run (its
        name, attribute byte, clusters, size, content), except `paths`, in
        any Shift-JIS, which are gone; so are the clusters they held."""
        gone = {raw(path) for path in paths}
        expected = {k: v for k, v in self.before.items() if k not in gone}
        after = fat.Fat12(self.image.path)
        actual = after.listing()
        for path in sorted(set(expected) | set(actual)):
            if expected.get(path) != actual.get(path):
                shown = "\\".join(name.decode("cp932", "replace") for name in path)
                self.fail(f"entry {shown!r}: {actual.get(path, 'gone')!r}, "
                          f"expected {expected.get(path, 'gone')!r}")
        missing = gone - set(self.before)
        if missing:
            self.fail(f"the case removes entries the image never held: {sorted(missing)}")
        self.expect_clusters_kept(after, gone)
        if all(name.isascii() for path in self.before for name in path):
            # mtools, read as tests/dos reads it, agrees: names and attributes.
            left = {path.rstrip("\\") for path in paths}
            self.expect_entries({path: letters for path, letters in self.before_entries.items()
                                 if path not in left})


# name -> (group, bed, function(check))
CASES = {}


def add(name, group, bed, function):
    assert name not in CASES, name
    CASES[name] = (group, bed, function)


# The processors. DOSBox-X emulates each; the tree is dos_refusals.py's.
CPU_TREE = {"T\\": "", "T\\A.TXT": "R", "T\\SUB\\": "", "T\\SUB\\B.TXT": "", **SIBLING}
CPU_TREE_GONE = ["T", "T\\A.TXT", "T\\SUB", "T\\SUB\\B.TXT"]


def refused(args):
    def check_case(check):
        check.tree(CPU_TREE)
        check.run(args)
        check.expect_status(1)
        check.expect_output(NEEDS_386)
        check.expect_removed([])
    return check_case


def runs(check):
    check.tree(CPU_TREE)
    check.run("/m D:\\T")
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_removed(CPU_TREE_GONE)


for cpu in ("8086", "80186", "286", "286_prefetch"):
    add(f"refused_on_{cpu}", "processors", f"cpu_{cpu}", refused("/m D:\\T"))
# With no arguments the program would print its usage: the refusal comes
# before any of its own logic.
for cpu in ("8086", "286"):
    add(f"refused_before_usage_on_{cpu}", "processors", f"cpu_{cpu}", refused(""))
for cpu in ("386", "486", "pentium"):
    add(f"runs_on_{cpu}", "processors", f"cpu_{cpu}", runs)


# DOS/V. Each of these characters has 5Ch, the backslash, as its second
# byte: 表 95 5C, 能 94 5C, ソ 83 5C, 十 8F 5C, 予 97 5C. DOS's own MD cannot
# make such names where they belong on an image here, so the tree is
# written byte by byte. DOSBox-X's FAT driver takes any path whose last byte
# is such a 5Ch for the root (emulator_takes_the_root, below): names that
# end in one of these characters are its limit, shown apart; every other
# name holds them anywhere, at every level.
def cause(path, text):
    return dos_text(f"zorv: {path}: {text}\n")


NOT_A_DIRECTORY = "ディレクトリを指していない項目です (ディスクの破損?)"

# Files with the characters in their names and extensions, protected ones
# among them (their attributes are cleared through such a path), in five
# levels of directories named with them; 表能ソ字 holds three in a row.
LEVELS_TREE = {"T\\": "", "T\\十.TXT": "R", "T\\能.TXT": "H", "T\\A.能X": "",
               "T\\表能ソ字\\": "", "T\\表能ソ字\\予約.TXT": "S",
               "T\\表示\\": "", "T\\表示\\ソフト.TXT": "S",
               "T\\表示\\能力\\": "", "T\\表示\\能力\\予約.TXT": "RHS",
               "T\\表示\\能力\\ソフト\\": "", "T\\表示\\能力\\ソフト\\十分": "",
               "T\\表示\\能力\\ソフト\\予定\\": "H",
               "T\\表示\\能力\\ソフト\\予定\\表紙.TXT": "R", "T\\十字\\": "S", **SIBLING}


def every_level(check):
    check.tree(LEVELS_TREE)
    check.run("/m D:\\T")
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_errors(b"")
    check.expect_removed([path for path in LEVELS_TREE if path.startswith("T")])


LISTED_TREE = {"表示\\": "", "表示\\能.TXT": "", "表示\\ソフト\\": "", "表示\\ソフト\\予約": "R",
               "十字\\": "", "十字\\ソフト\\": "", "十字\\ソフト\\表紙": "",
               "十字\\予定\\": "", "十字\\予定\\B": "", **SIBLING}


def listed(args, gone):
    def check_case(check):
        # The listed names hold the characters too: the command line is
        # split by lead bytes.
        check.tree(LISTED_TREE)
        check.run(args)
        check.expect_status(0)
        check.expect_output(b"")
        check.expect_errors(b"")
        check.expect_removed(gone)
    return check_case


HYO_TREE = {"T\\": "", "T\\A.TXT": "", "T\\表\\": "", "T\\表\\G.TXT": "",
            "T\\表\\SUB\\": "", "T\\表\\SUB\\F.TXT": "", **SIBLING}


def directory_ending_in_5c(check):
    # DOSBox-X searches the root for D:\T\表\*.*: zorv finds no "." and ".."
    # first and leaves the directory alone, and with it the root.
    check.tree(HYO_TREE)
    check.run("/m D:\\T")
    check.expect_status(1)
    check.expect_output(b"")
    check.expect_errors(cause("D:\\T\\表", NOT_A_DIRECTORY))
    check.expect_removed(["T\\A.TXT"])


def files_ending_in_5c(check):
    # DOSBox-X finds no such file to change or delete: each stays as it was
    # and says why.
    check.tree({"T\\": "", "T\\表": "R", "T\\予": "", "T\\十.予": "", "T\\A.TXT": "",
                **SIBLING})
    check.run("/m D:\\T")
    check.expect_status(1)
    check.expect_output(dos_text("\n\aD:\\T\\表 の属性変更に失敗しました"
                                 "\n\aD:\\T\\予 の削除に失敗しました"
                                 "\n\aD:\\T\\十.予 の削除に失敗しました"))
    check.expect_errors(cause("D:\\T\\表", "属性を変更できません") +
                        cause("D:\\T\\予", "ファイルを削除できません") +
                        cause("D:\\T\\十.予", "ファイルを削除できません"))
    check.expect_removed(["T\\A.TXT"])


def deeper_than_a_name_ending_in_5c(check):
    # A path that only passes through such a name goes right.
    check.tree(HYO_TREE)
    check.run("/m /r D:\\T\\表\\SUB")
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_errors(b"")
    check.expect_removed(["T\\表\\SUB\\F.TXT"])


def emulator_takes_the_root(check):
    # The cases above, asked of DOS directly. DOSBox-X's FAT driver
    # (fatDrive::getDirClustNum and fatDrive::getFileDirEntry) takes a path
    # whose last byte is 5Ch for the root without asking whether that byte
    # ends a double-byte character: a search below such a directory lists
    # the root, the file calls look for the name in the root (error 2), RD
    # refuses it as the root (5), and MD makes the directory in the root.
    # Its lead-byte table is Shift-JIS's; CD and a search for the entry
    # itself go right.
    check.tree({**HYO_TREE, "T\\予": ""})
    records = check.probe(["L -", "F D:\\T\\表\\*.*", "F D:\\T\\表\\SUB\\*.*",
                           "F D:\\T\\表", "A D:\\T\\表", "A D:\\T\\予", "X D:\\T\\予",
                           "D D:\\T\\予", "R D:\\T\\表", "C D:\\T\\表", "M D:\\T\\能"])
    sub = fat.Fat12(check.image.path).first_cluster(raw("T\\表\\SUB"))
    t = fat.Fat12(check.image.path).first_cluster(raw("T"))
    found = []
    calls = []
    for op, carry, ax, _cx, extra in records:
        if op == "E":
            found[-1].append((extra[30:43].split(b"\0")[0].decode("cp932"),
                              struct.unpack_from("<H", extra, 15)[0]))
        elif op == "F":
            found.append([])
            calls.append((op, carry))
        elif op == "L":
            calls.append((op, carry, ax, extra[:6].hex()))
        elif op != "N":
            calls.append((op, carry, ax if carry else 0))
    expected_found = [[("T", 0), ("KEEP", 0)], [(".", sub), ("..", sub), ("F.TXT", sub)],
                      [("表", t)]]
    expected_calls = [("L", 0, 0x6300, "819fe0fc0000"), ("F", 0), ("F", 0), ("F", 0),
                      ("A", 1, 2), ("A", 1, 2), ("X", 1, 2), ("D", 1, 2), ("R", 1, 5),
                      ("C", 0, 0), ("M", 0, 0)]
    if found != expected_found:
        check.fail(f"searches found {found}\n      expected {expected_found}")
    if calls != expected_calls:
        check.fail(f"calls returned {calls}\n      expected {expected_calls}")
    # Nothing changed but the root, which gained 能.
    before = {path: entry for path, entry in check.before.items()}
    after = fat.Fat12(check.image.path).listing()
    added = sorted(set(after) - set(before))
    if added != [raw("能")] or any(after[path] != before[path] for path in before):
        check.fail(f"the image gained {added}, expected only 能 in the root")


add("second_byte_5c_at_every_level", "dosv", "dosv", every_level)
add("listed_with_second_byte_5c", "dosv", "dosv", listed(
    "/m D:\\表示 D:\\十字\\ソフト",
    ["表示", "表示\\能.TXT", "表示\\ソフト", "表示\\ソフト\\予約", "十字\\ソフト",
     "十字\\ソフト\\表紙"]))
add("listed_with_second_byte_5c_kept", "dosv", "dosv", listed(
    "/r /m D:\\十字", ["十字\\ソフト", "十字\\ソフト\\表紙", "十字\\予定", "十字\\予定\\B"]))
add("directory_name_ending_in_5c_stays", "dosv", "dosv", directory_ending_in_5c)
add("file_names_ending_in_5c_stay", "dosv", "dosv", files_ending_in_5c)
add("deeper_than_a_name_ending_in_5c", "dosv", "dosv", deeper_than_a_name_ending_in_5c)
add("emulator_takes_the_root_for_a_path_ending_in_5c", "dosv", "dosv_probe",
    emulator_takes_the_root)


# Attributes on the image, which DOSBox-X changes and DOSBox 0.74 does not.
# The questions come in directory order, a subdirectory walked where it is
# met: R.TXT, H.TXT, S.SYS, HIDDIR\IN.TXT, SYSDIR\ALL.SYS. Keys come from a
# file and the output stays on the console, uncompared: what each answer
# did is read from the image and the exit status.
ATTR_TREE = {"T\\": "", "T\\R.TXT": "R", "T\\H.TXT": "H", "T\\P.TXT": "", "T\\S.SYS": "S",
             "T\\HIDDIR\\": "H", "T\\HIDDIR\\IN.TXT": "R", "T\\HIDDIR\\Q.TXT": "",
             "T\\SYSDIR\\": "S", "T\\SYSDIR\\ALL.SYS": "RHS",
             "T\\RODIR\\": "R", "T\\RODIR\\Z.TXT": "", **SIBLING}
ATTR_ALL = [path.rstrip("\\") for path in ATTR_TREE if path.startswith("T")]


def answered(args, keys, status, kept):
    """A run of `args` with `keys`; everything below T but `kept` (and T
    itself, unless kept) must go, the rest stay as it was."""
    def check_case(check):
        check.tree(ATTR_TREE)
        check.run(args, keys)
        check.expect_status(status)
        check.expect_removed([path for path in ATTR_ALL if path not in kept])
    return check_case


def stays(*paths):
    """`paths` and the directories that hold them."""
    held = set()
    for path in paths:
        parts = path.split("\\")
        held.update("\\".join(parts[:depth]) for depth in range(1, len(parts) + 1))
    return held


ATTR_CASES = {
    "every_question_yes": ("D:\\T", b"YYYYY", 0, stays()),
    # Kept by the answers: status 0, each attribute byte as it was.
    "every_question_no": ("D:\\T", b"NNNNN", 0,
                          stays("T\\R.TXT", "T\\H.TXT", "T\\S.SYS", "T\\HIDDIR\\IN.TXT",
                                "T\\SYSDIR\\ALL.SYS")),
    # HIDDIR is emptied by a Y and removed, hidden as it is.
    "answers_mixed": ("D:\\T", b"nYnyN", 0,
                      stays("T\\R.TXT", "T\\S.SYS", "T\\SYSDIR\\ALL.SYS")),
    "m_deletes_the_rest_unasked": ("D:\\T", b"NM", 0, stays("T\\R.TXT")),
    # C ends the run where it is asked: S.SYS and all after it stay.
    "c_stops_at_once": ("D:\\T", b"YNC", 0,
                        stays("T\\H.TXT", "T\\S.SYS", "T\\HIDDIR\\IN.TXT", "T\\HIDDIR\\Q.TXT",
                              "T\\SYSDIR\\ALL.SYS", "T\\RODIR\\Z.TXT")),
    # The file ends after two keys: every later question goes unanswered and
    # its file stays, which nobody chose: status 1.
    "keys_end_before_the_third_question": ("D:\\T", b"YN", 1,
                                           stays("T\\H.TXT", "T\\S.SYS", "T\\HIDDIR\\IN.TXT",
                                                 "T\\SYSDIR\\ALL.SYS")),
    # Hidden, system and read-only directories go under /m, unasked.
    "unconditional": ("/m D:\\T", b"", 0, stays()),
    "unconditional_keep_structure": ("/m /s D:\\T", b"", 0,
                                     stays("T\\HIDDIR", "T\\SYSDIR", "T\\RODIR")),
    "unconditional_keep_top": ("/m /r D:\\T", b"", 0, stays("T")),
}
for name, (args, keys, status, kept) in ATTR_CASES.items():
    add(name, "attributes", "keys", answered(args, keys, status, kept))


# The questions' texts, compared: CAPTURE.COM keeps what ZORV writes, while
# its standard input is the key file. DOS's echo of each key goes to NUL.
QUESTIONS = (prompt("D:\\T\\R.TXT", "ReadOnly ") + NOT_DELETED + prompt("D:\\T\\H.TXT", "Hidden ") +
             prompt("D:\\T\\S.SYS", "System ") + NOT_DELETED +
             prompt("D:\\T\\HIDDIR\\IN.TXT", "ReadOnly ") +
             prompt("D:\\T\\SYSDIR\\ALL.SYS", "Hidden ReadOnly System ") + NOT_DELETED)
QUESTIONS_KEPT = stays("T\\R.TXT", "T\\S.SYS", "T\\SYSDIR\\ALL.SYS")


def questions(expected_output):
    def check_case(check):
        check.tree(ATTR_TREE)
        check.run("D:\\T", b"NYNYN")
        check.expect_status(0)
        check.expect_output(expected_output)
        check.expect_removed([path for path in ATTR_ALL if path not in QUESTIONS_KEPT])
    return check_case


def dosv_questions(check):
    # DOS/V asks in Shift-JIS about names that hold 5Ch; a key file ending
    # early leaves the last one unanswered, and handle 2 says so.
    check.tree({"T\\": "", "T\\表示\\": "", "T\\表示\\予約.TXT": "R", "T\\能.TXT": "H",
                "T\\ソフト\\": "", "T\\ソフト\\十分": "S", **SIBLING})
    check.run("D:\\T", b"Yn")
    check.expect_status(1)
    if check.bed.form == "capture_keys":
        check.expect_output(prompt("D:\\T\\表示\\予約.TXT", "ReadOnly ") +
                            prompt("D:\\T\\能.TXT", "Hidden ") + NOT_DELETED +
                            prompt("D:\\T\\ソフト\\十分", "System ") + NOT_DELETED)
        check.expect_errors(cause("D:\\T\\ソフト\\十分", "入力が終わり、問い合わせに答えがありません"))
    check.expect_removed(["T\\表示", "T\\表示\\予約.TXT"])


add("questions_with_their_texts", "attributes", "capture_keys", questions(QUESTIONS))
add("dosv_questions_with_their_texts", "dosv", "dosv_keys", dosv_questions)

# Beds without a configuration that ran 200 times without a crash
# (dosx_harness.py); tools/dosx runs these. Redirected by the shell,
# DOSBox-X's function 01h echoes each key into the output.
add("refused_through_a_redirection", "unstable", "out_286", refused("/m D:\\T"))
add("questions_redirected_both_ways", "unstable", "keys_out", questions(
    QUESTIONS.replace(b"(Y/N/M/C)", b"(Y/N/M/C)%c") % tuple(b"NYNYN")))
add("questions_on_the_dosv_console", "unstable", "dosv_console_keys", dosv_questions)


def run_case(exe, name, root):
    group, bed, function = CASES[name]
    workdir = tempfile.mkdtemp(prefix=name + ".", dir=root)
    try:
        check = DosxCheck(exe, workdir, dosx.BEDS[bed])
        function(check)
        check.expect_clean()
        return name, check.errors
    except Exception:  # a broken fixture is a failure too, with its trace
        return name, [traceback.format_exc()]


def main(argv):
    groups = sorted({case[0] for case in CASES.values()})
    if len(argv) < 3 or argv[2] not in groups:
        print(__doc__, file=sys.stderr)
        return 2
    exe = os.path.abspath(argv[1])
    names = argv[3:] or [name for name, case in CASES.items() if case[0] == argv[2]]
    try:
        dosx.check_tools()
    except dosx.MissingTool as missing:
        print(f"DOSBox-X tests cannot run:\n{missing}", file=sys.stderr)
        return 1
    build = os.path.dirname(exe)
    for program, target in ((exe, "zorv_dos"), (os.path.join(build, "LAUNCH.COM"),
                                                "zorv_dos_launcher"),
                            (os.path.join(build, "PROBE.COM"), "zorv_dosx_probe"),
                            (os.path.join(build, "CAPTURE.COM"), "zorv_dosx_capture")):
        if not os.path.exists(program):
            print(f"{program} does not exist: build the {target} target first", file=sys.stderr)
            return 1
    return dosbox.run_cases(names, lambda name, root: run_case(exe, name, root),
                            f"zorv-dosx-{argv[2]}-", f"DOSBox-X {argv[2]}",
                            min(4, os.cpu_count() or 2))


if __name__ == "__main__":
    sys.exit(main(sys.argv))

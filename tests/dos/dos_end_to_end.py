"""End-to-end tests of ZORV.EXE in DOSBox on FAT floppy images.

usage: dos_end_to_end.py ZORV.EXE [case ...]

Every case builds its own image in its own folder, runs the program once,
then reads the image back with mtools and checks it with fsck.fat -n. The
cases run in parallel; each DOSBox run is a separate process.

Keys come from a redirected file. DOSBox then reports a key as waiting
before every entry the walk fetches, so each poll eats one byte of the
file; a key meant for a prompt follows one filler byte per fetch (".",
".." and every entry before the prompted file). Once the file is used up,
DOSBox keeps returning its last byte.
"""

import concurrent.futures
import os
import sys
import tempfile
import traceback

import dosbox_harness as dosbox


def dos_text(text):
    """The bytes zorv writes for `text`: CP932, "\\n" as CR LF."""
    return text.replace("\n", "\r\n").encode("cp932")


ABORTED = dos_text("\n処理を中断しました")
BAD_DRIVE = dos_text("\n\aドライブ名の指定が不正です")


def drive_question(path):
    return dos_text(f"\n\aドライブ {path} のすべてのファイルを削除していいですか(Y/N)")


def prompt(path, words):
    return dos_text(f"\n\a{path} は {words}属性ですが削除しますか(Y/N/M/C)")


NOT_DELETED = dos_text(" 削除しませんでした")

CASES = {}


def case(function):
    CASES[function.__name__] = function
    return function


class Check:
    """One case's image, run and assertions; failures collect in `errors`."""

    def __init__(self, exe, workdir):
        self.exe = exe
        self.workdir = workdir
        self.image = dosbox.FatImage(os.path.join(workdir, "d.img"))
        self.errors = []
        self.result = None

    def tree(self, entries):
        """Builds the image from {"T\\A.TXT": "R", "T\\SUB\\": "H", ...}; a
        trailing backslash makes a directory; parents are listed first."""
        for path, attributes in entries.items():
            if path.endswith("\\"):
                self.image.mkdir(path[:-1])
            else:
                self.image.write(path)
        for path, attributes in entries.items():
            if attributes:
                self.image.set_attributes(path.rstrip("\\"), attributes)

    def run(self, args, keys=b""):
        self.result = dosbox.run_zorv(self.exe, self.workdir, self.image, args, keys)
        if self.result.status is None:
            self.fail(f"no exit status recorded; DOSBox said:\n{self.result.log}")
        return self.result

    def fail(self, message):
        self.errors.append(message)

    def expect_status(self, status):
        if self.result.status != status:
            self.fail(f"exit status {self.result.status}, expected {status}")

    def expect_output(self, expected):
        if self.result.output != expected:
            self.fail(f"output {self.result.output!r}\n      expected {expected!r}")

    def expect_entries(self, expected):
        """`expected` maps every remaining path to its attribute letters, D
        first for a directory, A for archive."""
        actual = self.image.entries()
        if actual != expected:
            self.fail(f"image holds {sorted(actual.items())}\n"
                      f"      expected {sorted(expected.items())}")

    def expect_clean(self):
        clean, report = self.image.fsck()
        if not clean:
            self.fail(f"fsck.fat -n reports:\n{report}")


# A sibling that every case leaves alone; read-only, so a walk that strayed
# there under /m would delete it without a word.
SIBLING = {"KEEP\\": "", "KEEP\\K.TXT": "R", "KEEP\\IN\\": "", "KEEP\\IN\\J.TXT": ""}
SIBLING_LEFT = {"KEEP": "D", "KEEP\\K.TXT": "RA", "KEEP\\IN": "D", "KEEP\\IN\\J.TXT": "A"}


@case
def unconditional_tree(check):
    # DOSBox's FAT driver looks directories up without the hidden and
    # system bits and its set-attributes changes nothing, so it can neither
    # enter nor remove HIDDIR (its own RD fails there too). zorv must go on
    # silently past it; T then cannot be removed, which ends the run with 1.
    check.tree({"T\\": "", "T\\RO.TXT": "R", "T\\HID.TXT": "H", "T\\SYS.BIN": "S",
                "T\\ALL.SYS": "RHS", "T\\SUB\\": "", "T\\SUB\\PLAIN.TXT": "",
                "T\\SUB\\RO.TXT": "R", "T\\SUB\\DEEP\\": "", "T\\SUB\\DEEP\\H.TXT": "H",
                "T\\HIDDIR\\": "HS", **SIBLING})
    check.run("/m D:\\T")
    check.expect_status(1)
    check.expect_output(b"")
    check.expect_entries({"T": "D", "T\\HIDDIR": "DHS", **SIBLING_LEFT})


@case
def keep_structure_and_top(check):
    check.tree({"T\\": "", "T\\A.TXT": "", "T\\SUB\\": "", "T\\SUB\\B.TXT": "R",
                "T\\SUB\\DEEP\\": "", "T\\SUB\\DEEP\\C.TXT": "", **SIBLING})
    check.run("/S /R /m D:\\T")
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_entries({"T": "D", "T\\SUB": "D", "T\\SUB\\DEEP": "D", **SIBLING_LEFT})


@case
def read_only_declined_then_accepted(check):
    check.tree({"T\\": "", "T\\A.TXT": "R", "T\\B.TXT": "R", **SIBLING})
    # Polls before ".", ".." and A.TXT, then A's answer; a poll, B's answer.
    check.run("D:\\T", keys=b"xxxNxY")
    # T still holds A.TXT, so its removal fails and ends the run.
    check.expect_status(1)
    check.expect_output(prompt("D:\\T\\A.TXT", "ReadOnly ") + NOT_DELETED +
                        prompt("D:\\T\\B.TXT", "ReadOnly "))
    check.expect_entries({"T": "D", "T\\A.TXT": "RA", **SIBLING_LEFT})


@case
def all_three_words(check):
    check.tree({"T\\": "", "T\\ALL.SYS": "RHS", **SIBLING})
    check.run("D:\\T", keys=b"xxxn")
    check.expect_status(1)
    check.expect_output(prompt("D:\\T\\ALL.SYS", "Hidden ReadOnly System ") + NOT_DELETED)
    check.expect_entries({"T": "D", "T\\ALL.SYS": "RHSA", **SIBLING_LEFT})


@case
def answer_m_then_c(check):
    # M deletes this file and silences every later question in the run;
    # in the second listed directory, nothing more is asked.
    check.tree({"T\\": "", "T\\H.TXT": "H", "T\\S.TXT": "S", "U\\": "", "U\\R.TXT": "R",
                **SIBLING})
    check.run("D:\\T D:\\U", keys=b"xxxMx")
    check.expect_status(0)
    check.expect_output(prompt("D:\\T\\H.TXT", "Hidden "))
    check.expect_entries(SIBLING_LEFT)


@case
def answer_c_ends_at_once(check):
    check.tree({"T\\": "", "T\\H.TXT": "H", "T\\PLAIN.TXT": "", **SIBLING})
    check.run("D:\\T", keys=b"xxxc")
    check.expect_status(0)
    check.expect_output(prompt("D:\\T\\H.TXT", "Hidden "))
    check.expect_entries({"T": "D", "T\\H.TXT": "HA", "T\\PLAIN.TXT": "A", **SIBLING_LEFT})


@case
def drive_refused(check):
    check.tree({"T\\": "", "T\\A.TXT": "", **SIBLING})
    check.run("/m D:\\", keys=b"n")
    check.expect_status(0)
    check.expect_output(drive_question("D:") + ABORTED)
    check.expect_entries({"T": "D", "T\\A.TXT": "A", **SIBLING_LEFT})


@case
def drive_accepted(check):
    check.tree({"T\\": "", "T\\A.TXT": "R", "ROOT.TXT": "H", **SIBLING})
    check.run("/m D:\\", keys=b"y")
    check.expect_status(0)
    check.expect_output(drive_question("D:"))
    check.expect_entries({})


@case
def root_by_another_spelling(check):
    check.tree({"T\\": "", "T\\A.TXT": "", **SIBLING})
    check.run("/m d:\\t\\..", keys=b"n")
    check.expect_status(0)
    check.expect_output(drive_question("D:\\T\\..") + ABORTED)
    check.expect_entries({"T": "D", "T\\A.TXT": "A", **SIBLING_LEFT})


@case
def quit_key_before_first_entry(check):
    check.tree({"T\\": "", "T\\A.TXT": "", **SIBLING})
    check.run("/m D:\\T", keys=b"Q")
    check.expect_status(0)
    check.expect_output(ABORTED)
    check.expect_entries({"T": "D", "T\\A.TXT": "A", **SIBLING_LEFT})


@case
def arguments_split_at_blanks_and_tabs(check):
    # The start-up splits the PSP's command tail; runs of blanks and a tab
    # separate arguments, and an option may come last.
    check.tree({"A\\": "", "A\\F.TXT": "R", "B\\": "", "B\\G.TXT": "H", **SIBLING})
    check.run("d:\\a  \tD:\\B   /M")
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_entries(SIBLING_LEFT)


@case
def option_word_counts_by_its_second_character(check):
    # On DOS only the character after "/" counts: /mq is /m, so the hidden
    # file goes without a question.
    check.tree({"T\\": "", "T\\H.TXT": "H", **SIBLING})
    check.run("/mq D:\\T")
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_entries(SIBLING_LEFT)


def bad_drive_name(args):
    def check_case(check):
        check.tree({"T\\": "", "T\\A.TXT": "", **SIBLING})
        check.run(args)
        check.expect_status(1)
        check.expect_output(BAD_DRIVE)
        check.expect_entries({"T": "D", "T\\A.TXT": "A", **SIBLING_LEFT})
    return check_case


# Options only; a token with no colon; a bad token after a good one, which
# must keep the good one from being touched.
CASES["drive_name_options_only"] = bad_drive_name("/m")
CASES["drive_name_no_colon"] = bad_drive_name("T")
CASES["drive_name_bad_after_good"] = bad_drive_name("/m D:\\T KEEP")


def usage(args):
    def check_case(check):
        check.tree({"T\\": "", "T\\A.TXT": "", **SIBLING})
        check.run(args)
        check.expect_status(0)
        # The usage screen goes to standard error, which DOSBox cannot
        # redirect: standard output stays empty.
        check.expect_output(b"")
        check.expect_entries({"T": "D", "T\\A.TXT": "A", **SIBLING_LEFT})
    return check_case


CASES["usage_no_arguments"] = usage("")
CASES["usage_unknown_option_last"] = usage("/m D:\\T /x")


def run_ends_at(args, expected):
    def check_case(check):
        check.tree({"A\\": "", "A\\SUB\\": "", "A\\SUB\\F.TXT": "", "B\\": "",
                    "B\\G.TXT": "", **SIBLING})
        check.run(args)
        check.expect_status(1)
        check.expect_output(b"")
        check.expect_entries({**expected, "B": "D", "B\\G.TXT": "A", **SIBLING_LEFT})
    return check_case


# /s keeps A's subdirectory, so A cannot be removed and B is never walked;
# a missing directory ends the run the same way.
CASES["run_ends_at_kept_structure"] = run_ends_at("/s D:\\A D:\\B", {"A": "D", "A\\SUB": "D"})
CASES["run_ends_at_missing"] = run_ends_at(
    "D:\\NONE D:\\B", {"A": "D", "A\\SUB": "D", "A\\SUB\\F.TXT": "A"})


def run_case(exe, name, root):
    workdir = tempfile.mkdtemp(prefix=name + ".", dir=root)
    try:
        check = Check(exe, workdir)
        CASES[name](check)
        check.expect_clean()
        return name, check.errors
    except Exception:  # a broken fixture is a failure too, with its trace
        return name, [traceback.format_exc()]


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    exe = os.path.abspath(argv[1])
    names = argv[2:] or list(CASES)
    try:
        dosbox.check_tools()
    except dosbox.MissingTool as missing:
        print(f"DOS tests cannot run:\n{missing}", file=sys.stderr)
        return 1
    if not os.path.exists(exe):
        print(f"{exe} does not exist: build the zorv_dos target first", file=sys.stderr)
        return 1
    failures = 0
    with tempfile.TemporaryDirectory(prefix="zorv-dos-") as root:
        workers = min(8, os.cpu_count() or 2)
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            futures = [pool.submit(run_case, exe, name, root) for name in names]
            for future in concurrent.futures.as_completed(futures):
                name, errors = future.result()
                print(f"{'FAIL' if errors else 'ok  '} {name}")
                for error in errors:
                    print(f"    {error}")
                failures += bool(errors)
    print(f"{len(names) - failures} of {len(names)} DOS cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

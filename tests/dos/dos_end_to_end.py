"""End-to-end tests of ZORV.EXE in DOSBox on FAT floppy images.

usage: dos_end_to_end.py ZORV.EXE [case ...]

Every case builds its own image in its own folder, runs the program once,
then reads the image back with mtools and checks it with fsck.fat -n. The
cases run in parallel; each DOSBox run is a separate process.

Keys come from a redirected file, read only by the questions, one key
each, in order; a question after the file's end gets no answer. Keys at the
console (the quit key) and handle 2 need LAUNCH.COM (tests/dos/launch.S).
"""

import os
import sys
import tempfile
import traceback

import dosbox_harness as dosbox
import fat_entries as fat


def dos_text(text):
    """The bytes zorv writes for `text`: CP932, "\\n" as CR LF."""
    return text.replace("\n", "\r\n").encode("cp932")


ABORTED = dos_text("\n処理を中断しました")
BAD_DRIVE = dos_text("\n\aドライブ名の指定が不正です")
BAD_FILE_NAME = dos_text("\n\aファイル名の指定が不正です")
LINE_TOO_LONG = dos_text("\n\aコマンドラインが長すぎます")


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
        self.launcher = os.path.join(os.path.dirname(exe), "LAUNCH.COM") if exe else None
        self.workdir = workdir
        self.image = dosbox.FatImage(os.path.join(workdir, "d.img"))
        self.errors = []
        self.result = None
        self.damage_report = None  # fsck.fat's complaints about damage made on purpose
        self.before = None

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

    def damage(self, path, new_name):
        """Writes the 11 bytes `new_name` over the name of the entry `path`
        (ordinary 8.3 names, T\\SUB\\DDD), after checking that the image is
        clean; fsck.fat's complaints about the damage are kept, for
        expect_clean to compare with."""
        clean, report = self.image.fsck()
        if not clean:
            self.fail(f"fsck.fat -n reports before the damage:\n{report}")
        disk = fat.Fat12(self.image.path)
        disk.rename(tuple(fat.raw_name(part) for part in path.split("\\")), new_name)
        disk.save()
        self.damage_report = fsck_complaints(self.image.fsck()[1])

    def relink(self, path, attributes=None, cluster_of=None):
        """Writes the attribute byte of the entry `path` and, when
        `cluster_of` is given, the first cluster of the directory
        `cluster_of` ("" for the root: 0) into it, as damage; keeps
        fsck.fat's complaints like damage()."""
        clean, report = self.image.fsck()
        if not clean:
            self.fail(f"fsck.fat -n reports before the damage:\n{report}")
        disk = fat.Fat12(self.image.path)
        raw = lambda text: tuple(fat.raw_name(part) for part in text.split("\\"))
        cluster = None
        if cluster_of is not None:
            cluster = disk.first_cluster(raw(cluster_of)) if cluster_of else 0
        disk.set_entry(raw(path), attributes, cluster)
        disk.save()
        self.damage_report = fsck_complaints(self.image.fsck()[1])

    def host_tree(self, paths):
        """Makes files and directories (a trailing backslash) in the folder
        DOSBox mounts as C:."""
        for path in paths:
            target = os.path.join(self.workdir, "host", *path.rstrip("\\").split("\\"))
            if path.endswith("\\"):
                os.makedirs(target)
            else:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as handle:
                    handle.write(b"x")

    def host_entries(self, top):
        """Returns the paths below C:'s folder `top`, or None when it is gone."""
        base = os.path.join(self.workdir, "host", top)
        if not os.path.exists(base):
            return None
        return sorted(os.path.relpath(os.path.join(at, name), base)
                      for at, dirs, files in os.walk(base) for name in dirs + files)

    def run(self, args, keys=b"", environment=None, folders=None):
        self.before_disk = fat.Fat12(self.image.path)
        self.before = self.before_disk.listing()
        self.result = dosbox.run_zorv(self.exe, self.workdir, self.image, args, keys,
                                      environment, folders)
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

    def expect_errors(self, expected):
        """What ZORV.EXE wrote to handle 2 (ERR.TXT, by LAUNCH.COM)."""
        path = os.path.join(self.workdir, "host", "ERR.TXT")
        actual = open(path, "rb").read() if os.path.exists(path) else None
        if actual != expected:
            self.fail(f"handle 2 {actual!r}\n      expected {expected!r}")

    def expect_entries(self, expected):
        """`expected` maps every remaining path to its attribute letters, D
        first for a directory, A for archive."""
        actual = self.image.entries()
        if actual != expected:
            self.fail(f"image holds {sorted(actual.items())}\n"
                      f"      expected {sorted(expected.items())}")

    def expect_only_removed(self, paths):
        """Every directory entry on the image, byte for byte (name,
        attributes, clusters, size, content), is as it was before the run,
        except the ordinary 8.3 `paths`, which are gone."""
        gone = {tuple(fat.raw_name(part) for part in path.split("\\")) for path in paths}
        expected = {k: v for k, v in self.before.items() if k not in gone}
        after = fat.Fat12(self.image.path)
        actual = after.listing()
        for path in sorted(set(expected) | set(actual)):
            if expected.get(path) != actual.get(path):
                self.fail(f"entry {fat.show(path)!r}: {actual.get(path, 'gone')!r}, "
                          f"expected {expected.get(path, 'gone')!r}")
        self.expect_clusters_kept(after, gone)

    def expect_clusters_kept(self, after, gone):
        """Every FAT cell and cluster is as it was before the run but the
        chains of the `gone` entries and the directories that held them."""
        disk = self.before_disk
        freed = set()
        holders = set()
        for path in gone:
            freed.update(disk.chain(self.before[path][1]))
            if len(path) == 1:
                holders.add(0)
            else:
                holders.update(disk.chain(self.before[path[:-1]][1]))
        if 0 not in holders and after.root_bytes() != disk.root_bytes():
            self.fail("the root directory changed")
        for cell in range(2, disk.cell_count()):
            if cell not in freed and after.next_cluster(cell) != disk.next_cluster(cell):
                self.fail(f"FAT cell {cell}: {after.next_cluster(cell):03X}, "
                          f"was {disk.next_cluster(cell):03X}")
            if cell not in freed | holders and after.cluster_bytes(cell) != disk.cluster_bytes(cell):
                self.fail(f"cluster {cell} changed")
        for cell in (0, 1):
            if after.next_cluster(cell) != disk.next_cluster(cell):
                self.fail(f"reserved FAT cell {cell} changed")

    def expect_clean(self):
        clean, report = self.image.fsck()
        if self.damage_report is not None:
            # The damage fsck.fat objects to is still there, and nothing else.
            if fsck_complaints(report) != self.damage_report:
                self.fail(f"fsck.fat -n reports:\n{report}\n"
                          f"      expected only the damage:\n{self.damage_report}")
        elif not clean:
            self.fail(f"fsck.fat -n reports:\n{report}")


def fsck_complaints(report):
    """fsck.fat's report without its version line and its closing count of
    files and clusters, which a deletion changes."""
    lines = report.strip().splitlines()
    return "\n".join(line for line in lines[1:] if not line.endswith(" clusters"))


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
def keep_structure_over_a_directory_dos_cannot_enter(check):
    # /s keeps directories, not what it cannot reach: HIDDIR's search fails
    # (DOSBox cannot enter a hidden directory on an image), its file stays,
    # and that is a failure, as without /s.
    check.tree({"T\\": "", "T\\A.TXT": "", "T\\HIDDIR\\": "", "T\\HIDDIR\\IN.TXT": "",
                **SIBLING})
    check.image.set_attributes("T\\HIDDIR", "H")
    check.run("/m /s D:\\T")
    check.expect_status(1)
    check.expect_output(b"")
    check.expect_entries({"T": "D", "T\\HIDDIR": "DH", "T\\HIDDIR\\IN.TXT": "A",
                          **SIBLING_LEFT})


@case
def listed_directory_dos_cannot_enter(check):
    # HIDDIR is there when the run begins and at its turn, though its search
    # says no such directory: it did not go, and that is a failure.
    check.tree({"HIDDIR\\": "", "HIDDIR\\IN.TXT": "", **SIBLING})
    check.image.set_attributes("HIDDIR", "H")
    check.run("/m D:\\HIDDIR")
    check.expect_status(1)
    check.expect_output(b"")
    check.expect_entries({"HIDDIR": "DH", "HIDDIR\\IN.TXT": "A", **SIBLING_LEFT})


@case
def files_without_an_extension(check):
    # DOSBox returns README as "README." from an image; that name reaches
    # README and nothing else.
    check.tree({"T\\": "", "T\\README": "", "T\\SUB\\": "", "T\\SUB\\MAKEFILE": "",
                "T\\SUB\\A.TXT": "", **SIBLING})
    check.run("/m D:\\T")
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_entries(SIBLING_LEFT)


@case
def read_only_file_without_an_extension_is_asked_about(check):
    check.tree({"T\\": "", "T\\README": "R", **SIBLING})
    check.run("D:\\T", keys=b"Y")
    check.expect_status(0)
    check.expect_output(prompt("D:\\T\\README.", "ReadOnly "))
    check.expect_entries(SIBLING_LEFT)


@case
def names_filling_the_whole_field(check):
    # Each question shows the whole path: names of all twelve bytes at every
    # level, and a short one after a long one in the same directory, whose
    # field still holds the long name's bytes after its NUL.
    check.tree({"T\\": "", "T\\LONGNAME.TXT": "R", "T\\SUBDIRAB.CDE\\": "",
                "T\\SUBDIRAB.CDE\\FILENAME.EXT": "R", "T\\SUBDIRAB.CDE\\ABCDEFGH": "",
                "T\\SUBDIRAB.CDE\\X.Y": "R", **SIBLING})
    check.run("D:\\T", keys=b"YYY")
    check.expect_status(0)
    check.expect_output(prompt("D:\\T\\LONGNAME.TXT", "ReadOnly ") +
                        prompt("D:\\T\\SUBDIRAB.CDE\\FILENAME.EXT", "ReadOnly ") +
                        prompt("D:\\T\\SUBDIRAB.CDE\\X.Y", "ReadOnly "))
    check.expect_entries(SIBLING_LEFT)


@case
def read_only_declined_then_accepted(check):
    check.tree({"T\\": "", "T\\A.TXT": "R", "T\\B.TXT": "R", **SIBLING})
    # One key for each question, in order: the walk never reads the file.
    check.run("D:\\T", keys=b"NY")
    # T still holds A.TXT, so its removal fails; what stays was kept by the
    # answer, so the status is 0.
    check.expect_status(0)
    check.expect_output(prompt("D:\\T\\A.TXT", "ReadOnly ") + NOT_DELETED +
                        prompt("D:\\T\\B.TXT", "ReadOnly "))
    check.expect_entries({"T": "D", "T\\A.TXT": "RA", **SIBLING_LEFT})


def answers_one_to_a_line(keys):
    """A key file of lines: each line answers one question, the drive's
    first; the line ends between them answer nothing and are not echoed."""
    def check_case(check):
        check.tree({"T\\": "", "T\\A.TXT": "R", "T\\B.TXT": "R", "T\\C.TXT": "R",
                    "T\\D.TXT": "R"})
        check.run("D:", keys=keys)
        check.expect_status(0)  # what stays was kept by the answers
        check.expect_output(drive_question("D:") +
                            prompt("D:\\T\\A.TXT", "ReadOnly ") + NOT_DELETED +
                            prompt("D:\\T\\B.TXT", "ReadOnly ") +
                            prompt("D:\\T\\C.TXT", "ReadOnly ") + NOT_DELETED +
                            prompt("D:\\T\\D.TXT", "ReadOnly "))
        check.expect_entries({"T": "D", "T\\A.TXT": "RA", "T\\C.TXT": "RA"})
    return check_case


CASES["answers_in_lines_of_cr_lf"] = answers_one_to_a_line(b"y\r\nn\r\ny\r\nn\r\ny\r\n")
CASES["answers_in_lines_of_lf"] = answers_one_to_a_line(b"\ny\nn\n\ny\nn\ny")


@case
def all_three_words(check):
    check.tree({"T\\": "", "T\\ALL.SYS": "RHS", **SIBLING})
    check.run("D:\\T", keys=b"n")
    check.expect_status(0)  # kept by the answer
    check.expect_output(prompt("D:\\T\\ALL.SYS", "Hidden ReadOnly System ") + NOT_DELETED)
    check.expect_entries({"T": "D", "T\\ALL.SYS": "RHSA", **SIBLING_LEFT})


@case
def answer_m_then_c(check):
    # M deletes this file and silences every later question in the run;
    # in the second listed directory, nothing more is asked.
    check.tree({"T\\": "", "T\\H.TXT": "H", "T\\S.TXT": "S", "U\\": "", "U\\R.TXT": "R",
                **SIBLING})
    check.run("D:\\T D:\\U", keys=b"M")
    check.expect_status(0)
    check.expect_output(prompt("D:\\T\\H.TXT", "Hidden "))
    check.expect_entries(SIBLING_LEFT)


@case
def answer_c_ends_at_once(check):
    check.tree({"T\\": "", "T\\H.TXT": "H", "T\\PLAIN.TXT": "", **SIBLING})
    check.run("D:\\T", keys=b"c")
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
    # Typed ahead at the console: the walk's first poll takes it.
    check.tree({"T\\": "", "T\\A.TXT": "", **SIBLING})
    launched(check, "/m D:\\T", {}, length=None, bios_keys=[(ord("Q"), 0x10)])
    check.expect_status(0)
    check.expect_output(ABORTED)
    check.expect_entries({"T": "D", "T\\A.TXT": "A", **SIBLING_LEFT})


@case
def quit_key_in_a_key_file_is_no_poll(check):
    # Redirected keys answer questions only; a Q there quits nothing.
    check.tree({"T\\": "", "T\\A.TXT": "", **SIBLING})
    check.run("/m D:\\T", keys=b"Q")
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_entries(SIBLING_LEFT)


@case
def key_file_ends_before_a_question(check):
    # The second question meets the file's end: the file stays, nobody
    # chose that, and handle 2 says why.
    check.tree({"T\\": "", "T\\A.TXT": "R", "T\\B.TXT": "R", **SIBLING})
    launched(check, "D:\\T", {}, length=None, file_keys=b"N", stderr=True)
    check.expect_status(1)
    check.expect_output(prompt("D:\\T\\A.TXT", "ReadOnly ") + NOT_DELETED +
                        prompt("D:\\T\\B.TXT", "ReadOnly ") + NOT_DELETED)
    check.expect_errors(dos_text("zorv: D:\\T\\B.TXT: 入力が終わり、問い合わせに答えがありません\n"))
    check.expect_entries({"T": "D", "T\\A.TXT": "RA", "T\\B.TXT": "RA", **SIBLING_LEFT})


@case
def key_file_ends_before_the_drive_question(check):
    # The drive question meets the file's end: nothing goes, and the line
    # on handle 2 names the bare drive with one colon, not two.
    check.tree({"T\\": "", "T\\A.TXT": "", **SIBLING})
    launched(check, "/m D:", {}, length=None, file_keys=b"", stderr=True)
    check.expect_status(1)
    check.expect_output(drive_question("D:"))
    check.expect_errors(dos_text("zorv: D: 入力が終わり、問い合わせに答えがありません\n"))
    check.expect_entries({"T": "D", "T\\A.TXT": "A", **SIBLING_LEFT})


@case
def causes_go_to_handle_2(check):
    # Standard output keeps its silence; handle 2 says why the status is 1.
    check.tree({"B\\": "", "B\\G.TXT": "", **SIBLING})
    launched(check, "/r D:\\NONE D:\\B", {}, length=None, stderr=True)
    check.expect_status(1)
    check.expect_output(b"")
    check.expect_errors(dos_text("zorv: D:\\NONE: ディレクトリが見つかりません\n"))
    check.expect_entries({"B": "D", **SIBLING_LEFT})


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
def one_argument_lists_directories(check):
    # DOS splits the list again at ";", "," and blanks: one argument names
    # two directories, and one made of separators names none.
    check.tree({"A\\": "", "A\\F.TXT": "", "B\\": "", "B\\G.TXT": "", "C\\": "",
                "C\\H.TXT": "", **SIBLING})
    check.run("/m d:\\a,D:\\B;d:\\c ,")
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


def cut_name(args):
    """DOS would cut a component of `args` to SUBDIRXY or OLD.BAK, which
    exist: the list is refused and nothing is touched."""
    def check_case(check):
        check.tree({"SUBDIRXY\\": "", "SUBDIRXY\\F.TXT": "", "OLD.BAK\\": "",
                    "OLD.BAK\\G.TXT": "", **SIBLING})
        check.run(args)
        check.expect_status(1)
        check.expect_output(BAD_FILE_NAME)
        check.expect_only_removed([])
        check.expect_clean()
    return check_case


CASES["cut_name_base"] = cut_name("/m D:\\SUBDIRXYZ")
CASES["cut_name_extension"] = cut_name("/m D:\\OLD.BAKUP")
CASES["cut_name_after_a_good_one"] = cut_name("/m D:\\KEEP D:\\SUBDIRXYZ\\SUB")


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


# Names only a damaged volume holds, written into the directory entry byte by
# byte: DOSBox reads "..." as two levels up, so T\SUB\... named the root;
# a backslash inside a name is a separator; DOS raises a lower-case name and
# so names another entry. Each stays, with what it holds, and nothing
# outside T\SUB changes.
DAMAGE_TREE = {"T\\": "", "T\\A.TXT": "", "T\\SUB\\": "", "T\\SUB\\N.TXT": "",
               "T\\SUB\\N2.TXT": "R", "ROOT.TXT": "", "X.TXT": "", **SIBLING}


def damaged_directory(new_name):
    def check_case(check):
        check.tree({**DAMAGE_TREE, "T\\SUB\\DDD\\": "", "T\\SUB\\DDD\\IN.TXT": ""})
        check.damage("T\\SUB\\DDD", new_name)
        check.run("/m D:\\T\\SUB")
        # The damaged entry stays, so SUB cannot go: status 1.
        check.expect_status(1)
        check.expect_output(b"")
        check.expect_only_removed(["T\\SUB\\N.TXT", "T\\SUB\\N2.TXT"])
    return check_case


def damaged_file(new_name):
    def check_case(check):
        check.tree({**DAMAGE_TREE, "T\\SUB\\F.TXT": "R"})
        check.damage("T\\SUB\\F.TXT", new_name)
        check.run("/m /s D:\\T\\SUB")
        check.expect_status(1)
        check.expect_output(b"")
        check.expect_only_removed(["T\\SUB\\N.TXT", "T\\SUB\\N2.TXT"])
    return check_case


CASES["damaged_three_dots"] = damaged_directory(b"...        ")
CASES["damaged_four_dots"] = damaged_directory(b"....       ")
CASES["damaged_dot_first"] = damaged_directory(b".X         ")
CASES["damaged_directory_root_climb"] = damaged_directory(b"\\..\\..     ")
CASES["damaged_directory_climb"] = damaged_directory(b"X\\..\\..    ")
CASES["damaged_file_climb"] = damaged_file(b"..\\..\\X TXT")
CASES["damaged_file_slashes"] = damaged_file(b"../../X TXT")
CASES["damaged_lower_case"] = damaged_file(b"n2      txt")
CASES["damaged_blank_inside"] = damaged_file(b"N 2     TXT")


# A subdirectory entry whose first cluster is not its own: DOS follows the
# cluster into the root or into a directory the walk has open. Whatever it
# holds, nothing outside T\SUB changes and the entry itself stays.
def cross_linked(entry, attributes, cluster_of, args, gone, output=b""):
    def check_case(check):
        tree = {**DAMAGE_TREE, "T\\SUB\\D\\": "", "T\\SUB\\D\\F.TXT": "R"}
        if cluster_of is None:
            tree[entry] = ""  # an empty file: cluster 0
        else:
            tree[entry + "\\"] = ""
        check.tree(tree)
        check.relink(entry, attributes, cluster_of)
        check.run(args)
        check.expect_status(1)
        check.expect_output(output)
        check.expect_only_removed(gone)
    return check_case


SUB_FILES = ["T\\SUB\\N.TXT", "T\\SUB\\N2.TXT", "T\\SUB\\D\\F.TXT"]
CASES["cross_linked_to_the_root"] = cross_linked(
    "T\\SUB\\E", None, "", "/m D:\\T\\SUB", SUB_FILES + ["T\\SUB\\D"])
CASES["empty_file_turned_directory"] = cross_linked(
    "T\\SUB\\E", fat.ATTR_DIRECTORY, None, "/m D:\\T\\SUB", SUB_FILES + ["T\\SUB\\D"])
CASES["cross_linked_listed"] = cross_linked("T\\E", None, "", "/m D:\\T\\E", [])

# A loop stays inside the tree, but walked it would ask about each
# read-only file again by a longer path; every question here is answered
# by a key that keeps the file.
ASKED_ONCE = (prompt("D:\\T\\SUB\\N2.TXT", "ReadOnly ") + NOT_DELETED +
              prompt("D:\\T\\SUB\\D\\F.TXT", "ReadOnly ") + NOT_DELETED)
CASES["cross_linked_to_an_open_level"] = cross_linked(
    "T\\SUB\\D\\E", None, "T\\SUB", "D:\\T\\SUB", ["T\\SUB\\N.TXT"], ASKED_ONCE)
CASES["cross_linked_to_its_holder"] = cross_linked(
    "T\\SUB\\D\\E", None, "T\\SUB\\D", "D:\\T\\SUB", ["T\\SUB\\N.TXT"], ASKED_ONCE)
CASES["cross_linked_keep_structure"] = cross_linked(
    "T\\SUB\\D\\E", None, "T\\SUB", "/s D:\\T\\SUB", ["T\\SUB\\N.TXT"], ASKED_ONCE)


# A "." or ".." where none belongs, written over a subdirectory entry's
# name: what a directory shows where its chain runs on into a directory's
# first cluster. No path reaches what that entry holds (DOS reads T\SUB\..
# as T); the walk stops at it, and the directory it stands in stays with
# everything from the entry on, never removed, and says so on handle 2.
# Before the fix the walk skipped it: ERRORLEVEL 0, and its file stayed.
STRAY_TEXT = "余分な . か .. の項目があります (ディスクの破損?)"
NOT_REACHED_TEXT = "前の指定で処理が終わったため削除していません"


def stray_dots(holder, dots, args, gone, keys=None, output=b"", not_reached=()):
    def check_case(check):
        prefix = holder + "\\" if holder else ""
        inside = {prefix + "N.TXT": "", prefix + "X\\": "", prefix + "X\\IN.TXT": "",
                  prefix + "Z.TXT": "", prefix + "Y\\": "", prefix + "Y\\W.TXT": ""}
        if holder:
            check.tree({"T\\": "", "T\\A.TXT": "", "T\\SUB\\": "", **inside, "T\\B.TXT": "",
                        **SIBLING})
        else:
            check.tree(inside)
        check.damage(prefix + "X", dots.ljust(11))
        raw = tuple(fat.raw_name(part) for part in holder.split("\\")) if holder else ()
        dots_before = fat.Fat12(check.image.path).dot_entries(raw)
        launched(check, args, {}, length=None, file_keys=keys, stderr=True)
        check.expect_status(1)
        check.expect_output(output)
        # A bare drive ends in its colon: a blank follows it, not a second one.
        shown = "D:" + ("\\" + holder + ":" if holder else "")
        check.expect_errors(dos_text(f"zorv: {shown} {STRAY_TEXT}\n" + "".join(
            f"zorv: {path}: {NOT_REACHED_TEXT}\n" for path in not_reached)))
        check.expect_only_removed(gone)
        # The stray entry, and the directory's own two, byte for byte.
        dots_after = fat.Fat12(check.image.path).dot_entries(raw)
        if dots_after != dots_before or len(dots_before) != (3 if holder else 1):
            check.fail(f"dot entries {dots_after!r}, were {dots_before!r}")
    return check_case


STRAY_GONE = ["T\\A.TXT", "T\\SUB\\N.TXT", "T\\B.TXT"]
CASES["stray_dotdot_keep_structure"] = stray_dots("T\\SUB", b"..", "/s /m D:\\T", STRAY_GONE)
CASES["stray_dot_in_a_subdirectory"] = stray_dots("T\\SUB", b".", "/m D:\\T", STRAY_GONE)
CASES["stray_dotdot_listed"] = stray_dots("T\\SUB", b"..", "/m D:\\T\\SUB D:\\KEEP",
                                          ["T\\SUB\\N.TXT"], not_reached=["D:\\KEEP"])
CASES["stray_dotdot_in_the_root"] = stray_dots("", b"..", "/m D:", ["N.TXT"], keys=b"y",
                                               output=drive_question("D:"))


@case
def folder_mount_tells_no_clusters(check):
    # DOSBox leaves the cluster word alone on a folder mount: the walk goes on
    # by "." and ".." alone and the whole tree goes.
    check.host_tree(["T\\A.TXT", "T\\SUB\\B.TXT", "T\\SUB\\DEEP\\C.TXT", "T\\EMPTY\\",
                     "KEEP\\K.TXT"])
    check.run("/m C:\\T")
    check.expect_status(0)
    check.expect_output(b"")
    if check.host_entries("T") is not None:
        check.fail(f"C:\\T holds {check.host_entries('T')}")
    if check.host_entries("KEEP") != ["K.TXT"]:
        check.fail(f"C:\\KEEP holds {check.host_entries('KEEP')}")


@case
def folder_mount_root(check):
    # DOSBox lists "." and ".." first in a folder mount's root too, where it
    # tells no clusters: there they are the root's own two, no stray ones,
    # and the whole drive goes.
    folder = os.path.join(check.workdir, "e")
    for path in ("A.TXT", "SUB/B.TXT", "SUB/DEEP/C.TXT"):
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), "wb") as handle:
            handle.write(b"x")
    check.tree(SIBLING)
    check.run("/m E:", keys=b"y", folders={"e": folder})
    check.expect_status(0)
    check.expect_output(drive_question("E:"))
    if os.listdir(folder):
        check.fail(f"E: holds {sorted(os.listdir(folder))}")
    check.expect_only_removed([])


def wildcard(args):
    def check_case(check):
        check.tree({"T\\": "", "T\\A.TXT": "", "T\\SUB\\": "", "T\\SUB\\B.TXT": "",
                    **SIBLING})
        check.run(args)
        check.expect_status(1)
        check.expect_output(BAD_FILE_NAME)
        check.expect_only_removed([])
    return check_case


# DOSBox matched D:\*.* and D:\* to the root's first directory, and D:\T\S*
# to D:\T\SUB.
CASES["wildcard_star_dot_star"] = wildcard("/m D:\\*.*")
CASES["wildcard_star"] = wildcard("/m D:\\*")
CASES["wildcard_in_last_part"] = wildcard("/m D:\\T\\S*")
CASES["wildcard_question_mark"] = wildcard("/m D:\\T D:\\T\\SU?")


def cut_line():
    """Returns arguments whose command tail (a blank, then the arguments)
    runs past 126 bytes, so that the cut leaves D:\\SUBDIRXY as D:\\SUB."""
    args = "/m " * 39 + "  D:\\SUBDIRXY"
    assert (" " + args)[:126].endswith(" D:\\SUB"), args
    return args


CUT_TREE = {"SUB\\": "", "SUB\\S.TXT": "", "SUBDIRXY\\": "", "SUBDIRXY\\Y.TXT": "",
            **SIBLING}


def cut_line_refused(environment):
    def check_case(check):
        check.tree(CUT_TREE)
        check.run(cut_line(), environment=environment)
        check.expect_status(1)
        check.expect_output(LINE_TOO_LONG)
        check.expect_only_removed([])
    return check_case


# A full tail without CMDLINE, and with a CMDLINE left from another command.
CASES["cut_line_without_cmdline"] = cut_line_refused(None)
CASES["cut_line_stale_cmdline"] = cut_line_refused({"CMDLINE": "ZORV /m D:\\SUB"})
CASES["cut_line_cmdline_other_tail"] = cut_line_refused(
    {"CMDLINE": "ZORV " + cut_line().replace("/m /m", "/s /m", 1)})


# DOSBox's shell marks no cut (a length byte of 7Eh), so a CMDLINE that
# goes on past the tail may or may not be this line.
CASES["cut_line_unmarked_whole_in_cmdline"] = cut_line_refused(
    {"CMDLINE": "C:\\ZORV.EXE " + cut_line()})

# A tail of exactly 126 bytes, nothing cut.
FULL_ARGS = "/m " * 37 + "   D:\\SUBDIRXY"
assert len(" " + FULL_ARGS) == 126, FULL_ARGS


@case
def full_tail_repeated_in_cmdline(check):
    check.tree(CUT_TREE)
    check.run(FULL_ARGS, environment={"CMDLINE": "ZORV " + FULL_ARGS})
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_only_removed(["SUBDIRXY", "SUBDIRXY\\Y.TXT"])


CASES["full_tail_cmdline_goes_on"] = cut_line_refused(
    {"CMDLINE": "ZORV " + FULL_ARGS + " D:\\KEEP"})


def launched(check, args, environment, length=0x7F, bios_keys=(), file_keys=None,
             stderr=False):
    """Runs ZORV through LAUNCH.COM with the tail of `args` cut to 127
    bytes under the length byte `length` (None: the tail's own length) and
    only `environment`; `bios_keys` typed ahead at the console, which is
    standard input unless `file_keys` are given; handle 2 into ERR.TXT when
    `stderr`."""
    tail = (" " + args).encode("cp932")[:127]
    data = dosbox.launch_data(tail, len(tail) if length is None else length, environment,
                              stderr_file=b"ERR.TXT" if stderr else b"", keys=bios_keys)
    check.before_disk = fat.Fat12(check.image.path)
    check.before = check.before_disk.listing()
    check.result = dosbox.run_launched(check.launcher, check.exe, check.workdir, check.image,
                                       data, file_keys)
    if check.result.status is None:
        check.fail(f"no exit status recorded; DOSBox said:\n{check.result.log}")


@case
def marked_cut_takes_cmdline(check):
    check.tree(CUT_TREE)
    launched(check, cut_line(), {"CMDLINE": "ZORV " + cut_line()})
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_only_removed(["SUBDIRXY", "SUBDIRXY\\Y.TXT"])


def marked_cut_refused(environment):
    def check_case(check):
        check.tree(CUT_TREE)
        launched(check, cut_line(), environment)
        check.expect_status(1)
        check.expect_output(LINE_TOO_LONG)
        check.expect_only_removed([])
    return check_case


CASES["marked_cut_without_cmdline"] = marked_cut_refused({})
CASES["marked_cut_stale_cmdline"] = marked_cut_refused({"CMDLINE": "ZORV /m D:\\SUB"})


@case
def short_line_ignores_cmdline(check):
    # CMDLINE counts only when the tail is full; here it names another
    # directory, which must stay.
    check.tree(CUT_TREE)
    check.run("/m D:\\SUBDIRXY", environment={"CMDLINE": "ZORV /m D:\\SUB"})
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_only_removed(["SUBDIRXY", "SUBDIRXY\\Y.TXT"])


# Twenty-five directories and more than 64 arguments, which only CMDLINE
# can carry; then the same with a 25th token that has no colon.
MANY_DIRS = [f"D{i}" for i in range(25)]
MANY_ARGS = " ".join(["/m"] * 45 + [f"D:\\{name}" for name in MANY_DIRS])


@case
def every_argument_counts(check):
    check.tree({**{f"{name}\\": "" for name in MANY_DIRS},
                **{f"{name}\\F.TXT": "" for name in MANY_DIRS}, **SIBLING})
    launched(check, MANY_ARGS, {"CMDLINE": "ZORV " + MANY_ARGS})
    check.expect_status(0)
    check.expect_output(b"")
    check.expect_only_removed([f"{name}\\F.TXT" for name in MANY_DIRS] + MANY_DIRS)


@case
def bad_twenty_fifth_token(check):
    args = MANY_ARGS.replace("D:\\D24", "D24")
    check.tree({**{f"{name}\\": "" for name in MANY_DIRS},
                **{f"{name}\\F.TXT": "" for name in MANY_DIRS}, **SIBLING})
    launched(check, args, {"CMDLINE": "ZORV " + args})
    check.expect_status(1)
    check.expect_output(BAD_DRIVE)
    check.expect_only_removed([])


@case
def missing_directory_under_keep_top(check):
    # DOS says "path not found" for D:\NONE, not "no more files": a failure,
    # said by the status alone, and under /r the run goes on to B.
    check.tree({"B\\": "", "B\\G.TXT": "", **SIBLING})
    check.run("/r D:\\NONE D:\\B")
    check.expect_status(1)
    check.expect_output(b"")
    check.expect_entries({"B": "D", **SIBLING_LEFT})


@case
def damaged_name_under_keep_top(check):
    # Nothing is removed above the damaged entry, yet it stays unasked for:
    # the search tells the walk so, and the status says it.
    check.tree({**DAMAGE_TREE, "T\\SUB\\F.TXT": ""})
    check.damage("T\\SUB\\F.TXT", b"..\\..\\X TXT")
    check.run("/m /s /r D:\\T\\SUB")
    check.expect_status(1)
    check.expect_output(b"")
    check.expect_only_removed(["T\\SUB\\N.TXT", "T\\SUB\\N2.TXT"])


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
    for program, target in ((exe, "zorv_dos"), (os.path.join(os.path.dirname(exe), "LAUNCH.COM"),
                                                "zorv_dos_launcher")):
        if not os.path.exists(program):
            print(f"{program} does not exist: build the {target} target first", file=sys.stderr)
            return 1
    return dosbox.run_cases(names, lambda name, root: run_case(exe, name, root), "zorv-dos-",
                            "DOS", min(8, os.cpu_count() or 2))


if __name__ == "__main__":
    sys.exit(main(sys.argv))

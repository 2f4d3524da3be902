"""Paths on the console show their control characters in a visible form, so
no name can steer the terminal or make it answer zorv's questions; and
joined with the separator their directory was typed with, so a shown path
pasted back into a shell, quoted, names the entry it shows."""

import os
import re
import select
import shutil
import subprocess
import tempfile
import time
import unittest

from host_fixture import DriveTestCase, private_locale, shift_jis_locale, write_file, zorv_env
from test_host_status import spare_id
from test_terminal import DEADLINE, NOT_DELETED, PROMPT_END, ZORV, TerminalRun

# Queries a terminal answers by typing into its input, each with the reply
# an xterm would type: the device attributes (ending in "c", which would
# answer C and end zorv), the cursor position and the window title (text
# the name's author chose; here a "y").
QUERIES = [
    (b"\x1b[c", b"\x1b[?1;2c"),
    (b"\x1b[6n", b"\x1b[24;80R"),
    (b"\x1b[21t", b"\x1b]lyes\x1b\\"),
]


class AnsweringTerminal(TerminalRun):
    """A terminal that answers every query it is shown, as a real one does."""

    def __init__(self, *args):
        self.answered = 0
        super().__init__(*args)

    def pump(self, timeout):
        super().pump(timeout)
        while True:
            found = [(self.output.find(query, self.answered), query, reply)
                     for query, reply in QUERIES if self.output.find(query, self.answered) >= 0]
            if not found:
                return
            at, query, reply = min(found)
            self.answered = at + len(query)
            os.write(self.master, reply)

    def ended(self):
        return bool(select.select([self.report], [], [], 0)[0])

    def wait_for_count(self, text, count):
        """Waits until `text` is on screen `count` times; fails when zorv
        ends first."""
        end = time.monotonic() + DEADLINE
        while self.screen().count(text) < count:
            if self.ended() or time.monotonic() > end:
                raise AssertionError("%r not shown %d times:\n%r" % (text, count, self.screen()))
            self.pump(0.2)


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class ShownNamesTest(unittest.TestCase):
    def setUp(self):
        self.drive_c = tempfile.mkdtemp(prefix="zorv-shown-")
        self.addCleanup(shutil.rmtree, self.drive_c)
        os.mkdir(os.path.join(self.drive_c, "D"))

    def make_read_only(self, name):
        path = os.path.join(os.fsencode(self.drive_c), b"D", name)
        with open(path, "wb") as f:
            f.write(b"x")
        os.chmod(path, 0o444)
        return path

    def test_only_the_keys_typed_answer_on_a_terminal(self):
        names = [b"q" + query + b".txt" for query, _ in QUERIES]
        paths = [self.make_read_only(name) for name in names]
        run = AnsweringTerminal(["c:\\D"], self.drive_c)
        self.addCleanup(run.close)
        for asked in range(1, len(names) + 1):
            run.wait_for_count(PROMPT_END, asked)
            run.type("n")
        # Every file was kept by its answer: no failure.
        self.assertEqual(run.finish(), 0, run.screen())
        self.assertEqual(run.screen().count(PROMPT_END + "n" + NOT_DELETED), len(names))
        self.assertTrue(all(os.path.exists(path) for path in paths))
        self.assertNotIn(b"\x1b", run.output)
        for query, _ in QUERIES:
            self.assertIn(b"q^[" + query[1:] + b".txt", run.output)

    def test_every_control_character_is_visible_in_a_redirected_file(self):
        # (control character in the name, what is shown for it)
        cases = [(bytes([c]), b"^" + bytes([c + 0x40])) for c in range(1, 0x20) if c != 0x1C]
        cases += [(b"\x1c", b"?"),  # its caret form would hold a backslash
                  (b"\x7f", b"^?"),
                  ("\u009b".encode(), b"?"),  # the C1 CSI, as UTF-8
                  (b"\x9b", b"?"),  # the C1 CSI as one stray byte
                  ("\u2028".encode(), b"?")]  # the locale's line separator
        for index, (control, _) in enumerate(cases):
            self.make_read_only(b"%02d<" % index + control + b">")
        kept = self.make_read_only("表.txt".encode())
        done = subprocess.run([ZORV, "c:\\D"], stdin=subprocess.DEVNULL, capture_output=True,
                              cwd=self.drive_c, timeout=DEADLINE,
                              env=dict(os.environ, LC_ALL="C.UTF-8"))
        # The end of input answers no: each file stays, and standard error
        # names each once, as safely shown as on standard output.
        self.assertEqual(done.returncode, 1)
        lines = done.stderr.split(b"\n")
        self.assertEqual(lines[-1], b"")
        self.assertEqual([line[:6] for line in lines[:-1]], [b"zorv: "] * (len(cases) + 1))
        self.assertEqual(bytes(b for b in done.stderr if b < 0x20 or b == 0x7f),
                         b"\n" * (len(cases) + 1))
        out = done.stdout
        # Every line is one question: its "\n" is the only control text (a
        # file gets no bell), and one more ends the output.
        self.assertEqual(out.count(b"\n"), len(cases) + 2)
        self.assertEqual(bytes(b for b in out if b < 0x20 or b == 0x7f),
                         b"\n" * (len(cases) + 2))
        self.assertTrue(out.endswith(" 削除しませんでした\n".encode()), out)
        self.assertNotIn(b"\xc2\x9b", out)
        for index, (control, shown) in enumerate(cases):
            with self.subTest(control=control):
                self.assertIn(b"\\%02d<" % index + shown + b"> ", out)
        self.assertIn(b"\\" + os.path.basename(kept) + b" ", out)


CAUSES = ["ファイルを削除できません", "ディレクトリの中を調べられません",
          "入力が終わり、問い合わせに答えがありません"]


def shown_paths(out, err, encoding="utf-8"):
    """{what was said: the paths it was said of, sorted}: standard output's
    questions and failures and standard error's causes, its texts in
    `encoding`."""
    def said(stream, before, text):
        return sorted(re.findall(before + b"([^\n]*?)" + re.escape(text.encode(encoding)),
                                 stream, re.M))
    line = b"(?:^|\n)\a?"  # a line of standard output, its bell if it has one
    return {"asked": said(out, line, " は ReadOnly 属性ですが"),
            "failed": said(out, line, " の削除に失敗しました"),
            "causes": sorted(path for cause in CAUSES
                             for path in said(err, b"^zorv: ", ": " + cause))}


def pasted(script, env):
    """Runs `script` (bytes, a shown path pasted into it) in bash."""
    return subprocess.run(["bash", "-c", script], capture_output=True, env=env, timeout=DEADLINE)


class PasteableTestCase(DriveTestCase):
    def setUp(self):
        super().setUp()
        # D: is not zorv's working directory: a pasted path's drive prefix
        # stands for it.
        self.d = os.path.join(os.fsencode(self.root), b"d")
        os.mkdir(self.d)

    def at_d(self, *parts):
        return os.path.join(self.d, *parts)

    def assertNamesEntry(self, shown, separator, entry, env):
        """`shown` (d: first), pasted quoted into bash with d: replaced by
        D:'s directory, names `entry`: as it is where the separator is
        "/", with each backslash read as zorv reads it otherwise."""
        self.assertEqual(shown[:2], b"d:")
        # d:top is top in D:'s root, as d:/top is.
        mapped = self.d + b"/" + shown[2:]
        if separator == b"\\":
            # The path's bytes hold no second byte 5Ch here.
            mapped = mapped.replace(b"\\", b"/")
        done = pasted(b'stat -c %d:%i -- "' + mapped + b'"', env)
        self.assertEqual(done.returncode, 0, done.stderr)
        info = os.lstat(entry)
        self.assertEqual(done.stdout.strip(), b"%d:%d" % (info.st_dev, info.st_ino), shown)

    def paste_to_zorv(self, shown, env):
        """Runs zorv /m on `shown`, pasted quoted into bash. Returns its
        status."""
        done = subprocess.run(["bash", "-c", b'"$0" /m "' + shown + b'"', ZORV],
                              capture_output=True, cwd=self.c, env=env, timeout=DEADLINE)
        self.assertEqual(done.stderr, b"")
        return done.returncode


class PasteablePathsTest(PasteableTestCase):
    # (directory typed, how D:\TOP\G1 is shown, the separator shown): the
    # first separator typed is the one shown, the walk's joins included; a
    # run of them is shown as one; typed without one, the walk's
    # backslashes stay.
    CASES = [
        (b"d:/top/g1", b"d:/top/g1", b"/"),
        (b"d:\\top\\g1", b"d:\\top\\g1", b"\\"),
        (b"d:/top/g1/", b"d:/top/g1", b"/"),
        (b"d:\\top\\g1\\", b"d:\\top\\g1", b"\\"),
        (b"d:/top\\g1", b"d:/top/g1", b"/"),
        (b"d:\\top/g1/", b"d:\\top\\g1", b"\\"),
        (b"d://top//g1", b"d:/top/g1", b"/"),
        (b"d:top/g1", b"d:top/g1", b"/"),
        (b"d:top\\g1", b"d:top\\g1", b"\\"),
        (b"d:/", b"d:/top/g1", b"/"),
        (b"d:", b"d:\\top\\g1", b"\\"),
    ]

    def make_tree(self, uid):
        g1 = self.at_d(b"top", b"g1")
        ro = os.path.join(g1, b".git", b"objects", b"pack", "表.pack".encode())
        write_file(ro, mode=0o444)
        kept = os.path.join(g1, b".git", b"objects", b"held", b"keep")
        write_file(kept)
        locked = os.path.join(g1, "日本語".encode(), b"locked")
        write_file(os.path.join(locked, b"inner"))
        os.chmod(self.root, 0o755)
        if uid is not None:
            for parent, dirs, files in os.walk(self.d):
                for name in [parent] + [os.path.join(parent, n) for n in dirs + files]:
                    os.lchown(name, uid, uid)
        os.chmod(os.path.dirname(kept), 0o555)
        os.chmod(locked, 0)
        for held in (os.path.dirname(kept), locked):
            self.addCleanup(lambda path: os.path.lexists(path) and os.chmod(path, 0o755), held)
        return ro, kept, locked

    def test_each_shown_path_pasted_back_names_its_entry(self):
        uid = spare_id() if os.geteuid() == 0 else None
        env = zorv_env(ZORV_DRIVE_D=os.fsdecode(self.d))
        for typed, g1, separator in self.CASES:
            with self.subTest(typed=typed):
                ro, kept, locked = self.make_tree(uid)
                command = [ZORV, typed]
                if uid is not None:
                    command = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid,
                               "--clear-groups"] + command
                # Y for a whole drive's question; the end of input answers
                # the read-only file's.
                whole_drive = typed in (b"d:", b"d:/")
                done = subprocess.run(command, input=b"y" if whole_drive else b"",
                                      capture_output=True, cwd=self.c, env=env, timeout=DEADLINE)
                self.assertEqual(done.returncode, 1, done.stderr)

                def shown(*names):
                    return separator.join([g1, *[n.encode() for n in names]])
                asked = shown(".git", "objects", "pack", "表.pack")
                failed = shown(".git", "objects", "held", "keep")
                unread = shown("日本語", "locked")
                self.assertEqual(shown_paths(done.stdout, done.stderr),
                                 {"asked": [asked], "failed": [failed],
                                  "causes": sorted([asked, failed, unread])},
                                 (done.stdout, done.stderr))
                for path, entry in ((asked, ro), (failed, kept), (unread, locked)):
                    self.assertNamesEntry(path, separator, entry, env)
                # Pasted back to zorv, the directory shown is the one it
                # empties and removes, and nothing else.
                os.chmod(locked, 0o755)
                os.chmod(os.path.dirname(kept), 0o755)
                self.assertEqual(self.paste_to_zorv(unread, env), 0)
                self.assertFalse(os.path.lexists(locked))
                self.assertTrue(os.path.exists(os.path.dirname(locked)))
                self.assertTrue(os.path.exists(ro) and os.path.exists(kept))
                shutil.rmtree(self.at_d(b"top"))


class PasteableDoubleByteTest(PasteableTestCase):
    # (locale, a character whose second byte is 5Ch, another one)
    CASES = [
        ("ja_JP.SJIS", "表".encode("cp932"), "ソ".encode("cp932")),
        ("zh_TW.BIG5", b"\xb3\x5c", b"\xa5\x5c"),
        ("zh_CN.GBK", b"\x81\x5c", b"\x95\x5c"),
        ("ko_KR.JOHAB", b"\x89\x5c", b"\x8a\x5c"),
    ]
    # A question's path, before its text ("は" in the locale, or "?"), and a
    # cause's, on standard error.
    ASKED = re.compile(rb"(?:^|\n)\a?([^\n]*?) [^ \n]+ ReadOnly ")
    CAUSE = re.compile(rb"^zorv: (.*?): ", re.M)

    def test_a_second_byte_5c_is_never_shown_as_a_separator(self):
        for name, five_c, other_five_c in self.CASES:
            if name == "ja_JP.SJIS":
                locale, why = shift_jis_locale()
                if locale is None:
                    with self.subTest(locale=name):
                        self.skipTest(why)
                    continue
            else:
                locale = private_locale(name)
            env = zorv_env(ZORV_DRIVE_D=os.fsdecode(self.d), **locale)
            # The listed directory ends in a second byte 5Ch, so the walk's
            # backslash comes right after one.
            for separator in (b"/", b"\\"):
                with self.subTest(locale=name, separator=separator):
                    ro = self.at_d(b"s", five_c, other_five_c + five_c + b"x", b"ro")
                    write_file(ro, mode=0o444)
                    other = self.at_d(b"s", five_c, other_five_c)
                    write_file(other, mode=0o444)
                    typed = separator.join([b"d:", b"s", five_c])
                    done = subprocess.run([ZORV, typed], input=b"", capture_output=True,
                                          cwd=self.c, env=env, timeout=DEADLINE)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    directory = separator.join([typed, other_five_c + five_c + b"x"])
                    # The end of input answers each question.
                    asked = sorted([directory + separator + b"ro", typed + separator + other_five_c])
                    self.assertEqual((sorted(self.ASKED.findall(done.stdout)),
                                      sorted(self.CAUSE.findall(done.stderr))),
                                     (asked, asked), (done.stdout, done.stderr))
                    if separator == b"/":
                        for path in asked:
                            entry = ro if path.endswith(b"ro") else other
                            self.assertNamesEntry(path, separator, entry, env)
                    # Pasted back to zorv in the same locale, the directory
                    # shown is the one removed.
                    self.assertEqual(self.paste_to_zorv(directory, env), 0)
                    self.assertFalse(os.path.lexists(os.path.dirname(ro)))
                    self.assertTrue(os.path.exists(other))
                    os.chmod(other, 0o644)
                    shutil.rmtree(self.at_d(b"s"))


if __name__ == "__main__":
    unittest.main()

"""Paths on the console show their control characters in a visible form, so
no name can steer the terminal or make it answer zorv's questions."""

import os
import select
import shutil
import subprocess
import tempfile
import time
import unittest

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


if __name__ == "__main__":
    unittest.main()

"""A run stopped in the middle of a wide tree, whose files the unlink
threads take a directory at a time: at a question the walk has waited for
everything on its way, so the status line's count is what is gone, and C
or an ending signal there takes nothing more; Q leaves every directory the
walk finished gone whole and at most the one it was in emptied in part.
Run on zorv_at_once too, the same holds where nothing is handed on.
The counts are read from the terminal on standard error and from what the
tree holds after."""

import os
import re
import signal
import tempfile
import unittest

from host_fixture import ABORTED, remove_tree
from test_progress_line import SHOWN, RedirectedRun, Screen
from test_terminal import PROMPT_END, TerminalRun

ZORV = os.environ.get("ZORV_BINARY", "")
DIRECTORIES = 30
FILES = 300  # in each: enough for the threads to take them in batches
QUESTIONED = "d17"  # holds the read-only file whose question stops the run
COUNT = re.compile(r"zorv: ([\d,]+) 件削除 ")


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class StopsMidwayTest(unittest.TestCase):
    def setUp(self):
        self.drive_c = tempfile.mkdtemp(prefix="zorv-midway-")
        self.addCleanup(remove_tree, self.drive_c)

    def make_tree(self):
        """C:\\W: DIRECTORIES directories of FILES files, one more file in
        QUESTIONED, read-only. Returns the number of entries below C:\\W."""
        top = os.path.join(self.drive_c, "W")
        os.mkdir(top)
        for d in range(DIRECTORIES):
            folder = os.path.join(top, "d%02d" % d)
            os.mkdir(folder)
            for f in range(FILES):
                open(os.path.join(folder, "f%d" % f), "w").close()
        target = os.path.join(top, QUESTIONED, "ro.txt")
        open(target, "w").close()
        os.chmod(target, 0o444)
        return DIRECTORIES * (FILES + 1) + 1

    def entries_left(self):
        """The entries below C:\\W, and the directories there emptied in
        part."""
        count, partial = 0, 0
        for folder, dirs, files in os.walk(os.path.join(self.drive_c, "W")):
            count += len(dirs) + len(files)
            if folder != os.path.join(self.drive_c, "W"):
                expected = FILES + (os.path.basename(folder) == QUESTIONED)
                partial += 0 < len(files) < expected
        return count, partial

    def stopped_at_question(self):
        """Runs zorv on C:\\W up to the read-only file's question; returns
        the run, the count its status line shows, and the entries there
        were."""
        total = self.make_tree()
        run = RedirectedRun(["c:\\W"], self.drive_c, SHOWN, "file", True)
        self.addCleanup(run.close)
        run.wait_for_question()
        shown = COUNT.findall(Screen(run.output).text())
        self.assertEqual(len(shown), 1, run.output)
        return run, int(shown[0].replace(",", "")), total

    def test_at_a_question_the_count_is_what_is_gone_and_nothing_more_goes(self):
        cases = [("C", b"c", None, 0), ("SIGTERM", None, signal.SIGTERM, -signal.SIGTERM),
                 ("SIGINT", None, signal.SIGINT, -signal.SIGINT),
                 ("SIGHUP", None, signal.SIGHUP, -signal.SIGHUP)]
        for name, answer, sig, status in cases:
            with self.subTest(end=name):
                run, shown, total = self.stopped_at_question()
                left, partial = self.entries_left()
                # Everything handed on before the question is gone, and
                # counted; only the questioned file's directory is begun.
                self.assertEqual(total - left, shown)
                self.assertLessEqual(partial, 1)
                self.assertEqual(run.finish(answer, sig), status, run.output)
                self.assertEqual(self.entries_left(), (left, partial))
                remove_tree(os.path.join(self.drive_c, "W"))

    def test_q_after_the_answer_leaves_no_directory_half_done_but_its_own(self):
        # On a terminal, where keys are polled: Y answers, and the walk's
        # next poll takes Q, after the question's file and before anything
        # else is fetched.
        total = self.make_tree()
        run = TerminalRun(["c:\\W"], self.drive_c, env=SHOWN)
        self.addCleanup(run.close)
        run.wait_for(PROMPT_END)
        run.type("yq")
        self.assertEqual(run.finish(), 0, run.screen())
        self.assertTrue(run.screen().endswith(PROMPT_END + "y" + ABORTED + "\n"), run.screen())
        shown = [int(n.replace(",", "")) for n in COUNT.findall(run.output.decode("utf-8"))]
        left, partial = self.entries_left()
        self.assertFalse(os.path.exists(os.path.join(self.drive_c, "W", QUESTIONED, "ro.txt")))
        # What the line showed last is gone, and the walk stopped early.
        self.assertTrue(shown, run.output)
        self.assertLessEqual(shown[-1], total - left)
        self.assertGreater(left, 0)
        self.assertLessEqual(partial, 1)


if __name__ == "__main__":
    unittest.main()

"""A listed directory changed by another process while zorv waits at a
question about an earlier one. Only one that has gone altogether is no
failure; a name that has become ambiguous, or a link or a file put in the
directory's place (at its own name or at a directory above it), is the
failure it would have been had the run begun that way, word for word."""

import os
import shutil
import tempfile
import unittest

from test_terminal import PROMPT_END, ZORV, TerminalRun


def make_twin(c, listed):
    # Matches the typed VICTIM no better than victim does.
    os.mkdir(os.path.join(c, os.path.dirname(listed), "Victim"))


def link_in_place(c, listed):
    path = os.path.join(c, listed)
    os.rename(path, path + ".moved")
    os.symlink(os.path.basename(listed) + ".moved", path)


def file_in_place(c, listed):
    path = os.path.join(c, listed)
    os.rename(path, path + ".moved")
    with open(path, "w") as f:
        f.write("x")


def parent_linked(c, listed):
    parent = os.path.join(c, os.path.dirname(listed))
    os.rename(parent, parent + ".moved")
    os.symlink(os.path.basename(parent) + ".moved", parent)


def removed(c, listed):
    shutil.rmtree(os.path.join(c, listed))


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class ListedChangedTest(unittest.TestCase):
    def setUp(self):
        self.c = tempfile.mkdtemp(prefix="zorv-changed-")
        self.addCleanup(shutil.rmtree, self.c)

    def fill(self, listed):
        for top, dirs, files in os.walk(self.c, topdown=False):
            for name in files + dirs:
                path = os.path.join(top, name)
                if os.path.isdir(path) and not os.path.islink(path):
                    os.rmdir(path)
                else:
                    os.unlink(path)
        os.makedirs(os.path.join(self.c, "one"))
        ro = os.path.join(self.c, "one", "ro")
        with open(ro, "w") as f:
            f.write("x")
        os.chmod(ro, 0o444)
        os.makedirs(os.path.join(self.c, listed))
        with open(os.path.join(self.c, listed, "a"), "w") as f:
            f.write("x")

    def run_at_question(self, listed, change_before=None, change_at_question=None):
        """Runs zorv c:/one c:/<listed, upper case>, answering y to the
        question about one/ro. Returns (status, standard error, what C:
        holds afterwards)."""
        self.fill(listed)
        if change_before:
            change_before(self.c, listed)
        run = TerminalRun(["c:/one", "c:/" + listed.upper()], self.c, stderr_pipe=True)
        try:
            run.wait_for(PROMPT_END)
            if change_at_question:
                change_at_question(self.c, listed)
            run.type("y")
            status = run.finish()
        finally:
            run.close()
        left = []
        for top, dirs, files in os.walk(self.c):
            for name in sorted(dirs + files):
                left.append(os.path.relpath(os.path.join(top, name), self.c))
        return status, run.errors.decode("utf-8", "replace"), sorted(left)

    def test_changed_at_its_turn_fails_as_from_the_start(self):
        cases = [
            ("victim", make_twin, "大文字と小文字だけが違う名前が複数あります"),
            ("victim", link_in_place, ""),
            ("victim", file_in_place, "Not a directory"),
            ("p/victim", parent_linked, ""),
            ("p/victim", make_twin, "大文字と小文字だけが違う名前が複数あります"),
        ]
        for listed, change, reason in cases:
            with self.subTest(listed=listed, change=change.__name__):
                status, err, left = self.run_at_question(listed, change_at_question=change)
                self.assertEqual(status, 1, err)
                self.assertIn("zorv: c:/%s: ディレクトリが見つかりません: %s"
                              % (listed.upper(), reason), err)
                # Whatever the name led to before is untouched.
                self.assertTrue(any(path.endswith("/a") for path in left), left)
                self.assertNotIn("one", left)
                from_start = self.run_at_question(listed, change_before=change)
                self.assertEqual((status, err, left), from_start)

    def test_gone_altogether_is_no_failure(self):
        for listed in ["victim", "p/victim"]:
            with self.subTest(listed=listed):
                status, err, left = self.run_at_question(listed, change_at_question=removed)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(left, ["p"] if "/" in listed else [])


if __name__ == "__main__":
    unittest.main()

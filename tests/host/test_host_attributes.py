"""Making a read-only file normal in order to delete it changes no mode: a
hard link's outside name keeps its mode, an ordinary user deletes another
user's read-only file where rm would, and /proc is not needed."""

import grp
import os
import pwd
import subprocess
import unittest

from host_fixture import DELETE_FAILED, ZORV, DriveTestCase, tree_state, write_file, zorv_env
from mount_namespace import namespace_problem, run_in_namespace


ATTRIBUTE_CHANGE_FAILED = " の属性変更に失敗しました"


def spare_ids(count, start=61000):
    """Returns `count` numbers that are neither a user's nor a group's id."""
    found = []
    candidate = start
    while len(found) < count:
        try:
            pwd.getpwuid(candidate)
        except KeyError:
            try:
                grp.getgrgid(candidate)
            except KeyError:
                found.append(candidate)
        candidate += 1
    return found


def as_user(uid):
    """The command prefix that runs a program as `uid` with its own group."""
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"]


class HardLinkTest(DriveTestCase):
    def test_an_outside_read_only_file_linked_inside_keeps_its_mode(self):
        outside_file = os.path.join(self.outside, "file.txt")
        for args, stdin in [(["/m"], b""), ([], b"y" * 64)]:
            with self.subTest(args=args):
                os.makedirs(self.at_c("t", "sub"))
                os.link(outside_file, self.at_c("t", "link.txt"))
                os.link(outside_file, self.at_c("t", "sub", "again"))
                status, out = self.run_zorv(args + ["c:\\t"], stdin=stdin)
                self.assertEqual(status, 0, out)
                self.assertEqual(os.listdir(self.c), [])
                self.assertOutsideIntact()

    def test_a_failed_deletion_puts_no_mode_back(self):
        # The user's read-only file, hard-linked into a directory of root's
        # where the user cannot delete it. While zorv asks about it, the
        # user makes it writable; after the failed deletion zorv must not
        # make it read-only again: it never changed that mode.
        user, = spare_ids(1)
        os.chmod(self.root, 0o755)
        os.chmod(self.c, 0o755)
        mine = os.path.join(self.outside, "mine.txt")
        write_file(mine, b"mine", 0o444)
        os.chown(mine, user, user)
        os.mkdir(self.at_c("t"))
        os.link(mine, self.at_c("t", "link.txt"))
        run = subprocess.Popen(as_user(user) + [ZORV, "c:\\t"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.c,
                               env=zorv_env())
        shown = b""
        while "(Y/N/M/C)".encode() not in shown:
            chunk = os.read(run.stdout.fileno(), 4096)
            self.assertTrue(chunk, shown)
            shown += chunk
        os.chmod(mine, 0o644)
        out, _ = run.communicate(b"y", timeout=300)
        self.assertEqual(run.returncode, 1)
        self.assertTrue((shown + out).decode().endswith("\nc:\\t\\link.txt" + DELETE_FAILED + "\n"))
        self.assertEqual(os.stat(mine).st_mode & 0o777, 0o644)


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class OrdinaryUserTest(DriveTestCase):
    """zorv as a user who is not root, against rm -rf on the same tree."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("only root can give files to other users and run as one")
        super().setUp()
        self.user, self.other = spare_ids(2)
        # The user must reach C: through the test's own folders.
        os.chmod(self.root, 0o755)
        os.chmod(self.c, 0o755)

    def build(self, top, dir_mode):
        """A directory of the user's holding the other user's read-only file
        and one of the user's own."""
        os.mkdir(top)
        write_file(os.path.join(top, "theirs.txt"), b"theirs", 0o444)
        os.chown(os.path.join(top, "theirs.txt"), self.other, self.other)
        write_file(os.path.join(top, "mine.txt"), b"mine", 0o444)
        os.chown(os.path.join(top, "mine.txt"), self.user, self.user)
        os.chown(top, self.user if dir_mode != 0o1777 else 0, self.user)
        os.chmod(top, dir_mode)

    def run_as_user(self, argv):
        return subprocess.run(as_user(self.user) + argv, capture_output=True, cwd=self.c,
                              env=zorv_env(), timeout=300)

    def test_read_only_files_go_where_rm_removes_them(self):
        # (mode of the user's directory, whether the other user's file goes)
        cases = [
            (0o755, True),  # the user may write the directory
            (0o1777, False),  # sticky and root's: only a file's owner removes it
        ]
        for dir_mode, theirs_goes in cases:
            with self.subTest(dir_mode=oct(dir_mode)):
                by_rm = os.path.join(self.c, "rm%o" % dir_mode)
                self.build(by_rm, dir_mode)
                self.run_as_user(["rm", "-rf", by_rm + "/theirs.txt", by_rm + "/mine.txt"])
                self.assertEqual(not os.path.exists(os.path.join(by_rm, "theirs.txt")),
                                 theirs_goes, "rm does not behave as this case expects")
                top = os.path.join(self.c, "t%o" % dir_mode)
                self.build(top, dir_mode)
                done = self.run_as_user([ZORV, "/m", "/r", "c:\\t%o" % dir_mode])
                out = done.stdout.decode()
                self.assertEqual(sorted(os.listdir(top)), sorted(os.listdir(by_rm)))
                if theirs_goes:
                    self.assertEqual((done.returncode, out), (0, ""))
                else:
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(out, "\nc:\\t%o\\theirs.txt" % dir_mode + DELETE_FAILED + "\n")
                    self.assertNotIn(ATTRIBUTE_CHANGE_FAILED, out)
                    self.assertEqual(os.lstat(os.path.join(top, "theirs.txt")).st_mode & 0o777,
                                     0o444)

    def test_a_directory_that_cannot_be_read_is_the_one_named(self):
        # The user may pass through P but not read it, and a name not spelt
        # as on the disk needs P's listing to be matched.
        parent = os.path.join(self.c, "p")
        os.makedirs(os.path.join(parent, "D"))
        write_file(os.path.join(parent, "D", "f.txt"))
        os.chown(os.path.join(parent, "D"), self.user, self.user)
        os.chown(os.path.join(parent, "D", "f.txt"), self.user, self.user)
        os.chmod(parent, 0o711)
        for typed in ["c:/p/d", "c:/P/d/sub"]:
            with self.subTest(typed=typed):
                done = self.run_as_user([ZORV, "/m", typed])
                self.assertEqual((done.returncode, done.stdout), (1, b""))
                self.assertEqual(done.stderr.decode(),
                                 "zorv: %s: ディレクトリの中を調べられません: Permission denied\n"
                                 % typed[:4])
                self.assertEqual(os.listdir(os.path.join(parent, "D")), ["f.txt"])


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class WithoutProcTest(DriveTestCase):
    def test_read_only_files_go_without_proc(self):
        problem = namespace_problem()
        if problem:
            self.skipTest(problem)
        hidden_proc = [("tmpfs", None, "/proc")]
        # A sanitizer build's run-time reads /proc before zorv begins.
        start = {}
        run_in_namespace(self, [ZORV], self.c, hidden_proc, report=start)
        if start["status"] != 0:
            self.skipTest("this zorv cannot start without /proc: " + start["err"][-200:])
        for name in ["ro.txt", "sub/ro", ".hidden-ro"]:
            write_file(self.at_c("t", name), mode=0o444)
        # /proc hidden under an empty tmpfs for zorv's run only.
        status, out, tmpfs = run_in_namespace(self, [ZORV, "/m", "c:\\t"], self.c, hidden_proc)
        self.assertEqual(tmpfs, {"/proc": ["kept"]})
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(tree_state(self.c), {})


if __name__ == "__main__":
    unittest.main()

"""What stays and what zorv says about it on the host: the exit status, one
line on standard error per cause, the drive named before its question, and
entries another process deleted first, which are no failure."""

import os
import pty
import pwd
import resource
import select
import signal
import subprocess
import time
import unittest

from host_fixture import DEADLINE, DELETE_FAILED, ZORV, DriveTestCase, write_file, zorv_env

CANNOT_READ = ": ディレクトリの中を調べられません: Permission denied\n"
NOT_FOUND = ": ディレクトリが見つかりません: No such file or directory\n"
NOT_REACHED = ": 前の指定で処理が終わったため削除していません\n"


def spare_id():
    """A uid (and gid) that no account uses."""
    for candidate in range(47000, 48000):
        try:
            pwd.getpwuid(candidate)
        except KeyError:
            return candidate
    raise unittest.SkipTest("no spare uid")


class StatusTestCase(DriveTestCase):
    def run_as(self, args, uid=None, stdin=b"", **env):
        """Runs zorv in C:, as `uid` when given. Returns (status, stdout,
        stderr) as text."""
        command = [ZORV, *args]
        if uid is not None:
            command = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"]
            command += [ZORV, *args]
        done = subprocess.run(command, input=stdin, capture_output=True, cwd=self.c,
                              env=zorv_env(**env), timeout=DEADLINE)
        return (done.returncode, done.stdout.decode("utf-8", "surrogateescape"),
                done.stderr.decode("utf-8", "surrogateescape"))

    def give_to(self, uid):
        """Makes C: and everything in it the user's, and the way to it open."""
        os.chmod(self.root, 0o755)
        for parent, dirs, files in os.walk(self.c):
            for name in dirs + files:
                os.lchown(os.path.join(parent, name), uid, uid)
        os.chown(self.c, uid, uid)


class PermissionsTest(StatusTestCase):
    def test_a_directory_the_user_cannot_read_or_search_is_reported_once(self):
        uid = spare_id()
        # (subdirectory's mode, options): without read zorv cannot list it,
        # without search it cannot reach what it lists.
        cases = [(0o333, []), (0o333, ["/r"]), (0o666, []), (0o666, ["/r"])]
        for mode, options in cases:
            with self.subTest(mode=oct(mode), options=options):
                write_file(self.at_c("t", "locked", "deep", "f"))
                write_file(self.at_c("t", "other", "g"))
                write_file(self.at_c("t", "h"))
                self.give_to(uid)
                os.chmod(self.at_c("t", "locked"), mode)
                status, out, err = self.run_as(["/m"] + options + ["c:/t"], uid)
                # Its parent, which then cannot go, is not reported again.
                self.assertEqual((status, out, err), (1, "", "zorv: c:/t/locked" + CANNOT_READ))
                self.assertEqual(sorted(os.listdir(self.at_c("t"))), [b"locked"])
                os.chmod(self.at_c("t", "locked"), 0o755)
                subprocess.run(["rm", "-rf", self.at_c("t")], check=True)

    def test_a_file_that_cannot_be_deleted_says_why(self):
        # (who runs zorv, how the file is held, the system's words): the
        # failure on standard output, its reason on standard error; its
        # directory, which then stays, is not reported again.
        cases = [(spare_id(), "directory read-only", "Permission denied"),
                 (None, "immutable", "Operation not permitted")]
        for uid, held, reason in cases:
            with self.subTest(held=held):
                write_file(self.at_c("t", "f"))
                if uid is not None:
                    self.give_to(uid)
                    os.chmod(self.at_c("t"), 0o555)
                elif subprocess.run(["chattr", "+i", self.at_c("t", "f")],
                                    capture_output=True).returncode != 0:
                    self.skipTest("no immutable files here")
                status, out, err = self.run_as(["/m", "c:/t"], uid)
                self.assertEqual((status, out, err),
                                 (1, "\nc:/t/f" + DELETE_FAILED + "\n",
                                  "zorv: c:/t/f: ファイルを削除できません: " + reason + "\n"))
                self.assertTrue(os.path.exists(self.at_c("t", "f")))
                subprocess.run(["chattr", "-i", self.at_c("t", "f")], capture_output=True)
                os.chmod(self.at_c("t"), 0o755)
                subprocess.run(["rm", "-rf", self.at_c("t")], check=True)

    def test_an_empty_directory_the_user_cannot_read_just_goes(self):
        uid = spare_id()
        os.makedirs(self.at_c("t", "locked"))
        self.give_to(uid)
        os.chmod(self.at_c("t", "locked"), 0o000)
        self.assertEqual(self.run_as(["/m", "c:/t"], uid), (0, "", ""))
        self.assertEqual(os.listdir(self.c), [])


class ListedDirectoriesTest(StatusTestCase):
    def test_missing_and_unreached_listed_directories_are_failures(self):
        write_file(self.at_c("a", "sub", "f"))
        write_file(self.at_c("b", "g"))
        # A directory not found also names the directory its drive is.
        not_found = NOT_FOUND[:-1] + " (C: は %s です)\n" % os.path.realpath(self.c)
        cases = [
            # (arguments, stderr, what stays)
            (["/m", "/r", "c:/typo"], "zorv: c:/typo" + not_found, {"a", "b"}),
            (["/m", "/r", "c:/typo", "c:/gone"],
             "zorv: c:/typo" + not_found + "zorv: c:/gone" + not_found, {"a", "b"}),
            (["/m", "c:/typo", "c:/b"],
             "zorv: c:/typo" + not_found + "zorv: c:/b" + NOT_REACHED, {"a", "b"}),
            # /s keeps a/sub, so a stays by choice and ends the run before b.
            (["/m", "/s", "c:/a", "c:/b"], "zorv: c:/b" + NOT_REACHED, {"a", "b"}),
            (["/m", "/s", "/r", "c:/a", "c:/b"], "", {"a", "b"}),
        ]
        for args, err, kept in cases:
            with self.subTest(args=args):
                status, out, got_err = self.run_as(args)
                self.assertEqual((status, out, got_err), (1 if err else 0, "", err))
                self.assertEqual(set(os.fsdecode(n) for n in os.listdir(self.c)), kept)

    def test_the_drive_is_named_before_its_question(self):
        # The directory named is the one the question would empty, which a
        # path of another drive may reach: here D: is C:'s "sub".
        drive_d = os.path.join(self.root, "drive d")
        write_file(os.path.join(drive_d, "keep"))
        write_file(self.at_c("sub", "keep"))
        sub = os.path.realpath(os.path.join(self.c, "sub"))
        cases = [
            (["d:"], drive_d, "d:", os.path.realpath(drive_d)),
            (["c:/sub"], "./sub", "c:/sub", sub),
            (["d:"], "./sub", "d:", sub),
            (["c:"], "./sub", "c:", os.path.realpath(self.c)),
        ]
        for args, mapped, shown, named in cases:
            with self.subTest(args=args, mapped=mapped):
                status, out, err = self.run_as(args, stdin=b"n", ZORV_DRIVE_D=mapped)
                self.assertEqual(status, 0)
                self.assertEqual(err, "zorv: ドライブ " + shown + " は " + named + " です\n")
                self.assertEqual(out, "\nドライブ " + shown
                                 + " のすべてのファイルを削除していいですか(Y/N)n\n処理を中断しました\n")
                self.assertTrue(os.path.exists(os.path.join(drive_d, "keep")))
                self.assertTrue(os.path.exists(self.at_c("sub", "keep")))


class OutputLostTest(StatusTestCase):
    def test_a_failed_write_to_standard_output_is_said_once_and_fails(self):
        # (how standard output fails, the system's words): the run goes on
        # as answered, says so once, and ends with status 1 both when it
        # ends at a question (C: refused) and when it ends by itself (a file
        # kept by the user, which alone would be status 0).
        write_file(self.at_c("t", "ro"), mode=0o444)
        for way, reason in [("/dev/full", "No space left on device"), ("closed pipe", "Broken pipe")]:
            for args in [["c:"], ["c:/t"]]:
                with self.subTest(way=way, args=args):
                    status, err = self.run_lost(args, way)
                    self.assertEqual(status, 1, err)
                    lines = err.split("\n")
                    self.assertEqual(lines[-1], "", err)
                    self.assertEqual(lines.count("zorv: 標準出力に書き込めません: " + reason), 1, err)
                    self.assertEqual(len([line for line in lines if "標準出力" in line]), 1, err)
                    self.assertTrue(os.path.exists(self.at_c("t", "ro")))

    def run_lost(self, args, way):
        """Runs zorv in C: with standard output failing `way`, "n" on
        standard input. Returns (status, stderr as text)."""
        if way == "/dev/full":
            out, close = open("/dev/full", "wb"), None
        else:
            close, out = os.pipe()
            os.close(close)
            out = os.fdopen(out, "wb")
        with out:
            done = subprocess.run([ZORV, *args], input=b"n", stdout=out, stderr=subprocess.PIPE,
                                  cwd=self.c, env=zorv_env(), timeout=DEADLINE,
                                  preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
        return done.returncode, done.stderr.decode("utf-8", "surrogateescape")


class TwoRunsTest(StatusTestCase):
    DIRS = 50
    FILES = 1000

    def build_tree(self):
        for d in range(self.DIRS):
            folder = self.at_c("T", "d%02d" % d)
            os.makedirs(folder)
            for f in range(self.FILES):
                open(os.path.join(folder, b"f%04d" % f), "wb").close()

    def test_a_run_that_finds_its_tree_deleted_by_another_fails_nothing(self):
        # The first run stops at its only question with the tree listed and
        # partly walked; the second deletes everything, the named directory
        # included; then the first goes on and finds each entry gone.
        self.build_tree()
        write_file(self.at_c("T", "d25", "ro"), mode=0o444)
        master, slave = pty.openpty()
        first = subprocess.Popen([ZORV, "c:\\T"], stdin=subprocess.PIPE, stdout=slave,
                                 stderr=subprocess.PIPE, cwd=self.c, env=zorv_env())
        os.close(slave)
        self.addCleanup(os.close, master)
        screen = self.read_until(master, "(Y/N/M/C)".encode())
        self.assertEqual(self.run_as(["/m", "c:\\T"]), (0, "", ""))
        first.stdin.write(b"y")
        first.stdin.close()
        status = first.wait(timeout=DEADLINE)
        screen += self.read_to_end(master)
        err = first.stderr.read()
        first.stderr.close()
        text = screen.decode("utf-8", "surrogateescape")
        self.assertEqual((status, err), (0, b""), text)
        self.assertEqual(text.count("\a"), 1, text)  # the question's bell only
        self.assertNotIn(DELETE_FAILED, text)
        self.assertEqual(os.listdir(self.c), [])

    def test_two_runs_at_once_both_succeed(self):
        self.build_tree()
        command = [ZORV, "/m", "/r", "c:\\T"]
        runs = [subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 cwd=self.c, env=zorv_env()) for _ in range(2)]
        for run in runs:
            out, err = run.communicate(timeout=DEADLINE)
            self.assertEqual((run.returncode, out, err), (0, b"", b""))
        self.assertEqual(os.listdir(self.at_c("T")), [])

    @staticmethod
    def read_until(fd, wanted):
        """Reads the terminal `fd` until `wanted` has been shown."""
        shown = b""
        deadline = time.monotonic() + DEADLINE
        while wanted not in shown:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("never shown: %r" % shown)
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                shown += os.read(fd, 4096)
        return shown

    @staticmethod
    def read_to_end(fd):
        """Reads what is left on the terminal `fd` after its writer ended."""
        shown = b""
        while True:
            ready, _, _ = select.select([fd], [], [], 0)
            if not ready:
                return shown
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # EIO: the other side is closed and drained
                return shown
            if not chunk:
                return shown
            shown += chunk


class PermissionLostDuringTheWalkTest(StatusTestCase):
    def test_entries_that_can_no_longer_be_looked_at_are_failures(self):
        # The first entry the search returns is read-only, so zorv stops at
        # its question with the others listed but not yet looked at; then the
        # directory loses its search permission, and none of them can go.
        uid = spare_id()
        for name in ["a", "b", "c", "d"]:
            write_file(self.at_c("t", name))
        order = [os.fsdecode(n) for n in os.listdir(self.at_c("t"))]
        os.chmod(self.at_c("t", order[0]), 0o444)
        self.give_to(uid)
        command = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups",
                   ZORV, "/r", "c:/t"]
        run = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, cwd=self.c, env=zorv_env())
        shown = TwoRunsTest.read_until(run.stdout.fileno(), "(Y/N/M/C)".encode())
        os.chmod(self.at_c("t"), 0o600)
        out, err = run.communicate(b"n", timeout=DEADLINE)
        os.chmod(self.at_c("t"), 0o755)
        self.assertEqual(sorted(os.listdir(self.at_c("t"))), sorted(os.fsencode(n) for n in order))
        expected = "\nc:/t/%s は ReadOnly 属性ですが削除しますか(Y/N/M/C)n 削除しませんでした" % order[0]
        for name in order[1:]:
            expected += "\nc:/t/" + name + DELETE_FAILED
        self.assertEqual((run.returncode, (shown + out).decode()), (1, expected + "\n"))
        # Each failure says why on standard error, once.
        for name in order[1:]:
            self.assertEqual(err.decode().count("zorv: c:/t/%s: " % name), 1, err.decode())
        self.assertEqual(err.decode().count("Permission denied"), len(order) - 1, err.decode())


    def test_a_directory_that_cannot_be_reopened_is_no_directory_gone(self):
        # Twelve levels and a limit of 72 descriptors (eight for searches):
        # the shallow searches give theirs up while zorv asks about the
        # deepest file. Then t/a loses every permission, so its search can be
        # reopened neither by name nor through "..", and whatever it had not
        # yet returned stays. /s: no removal failure reports it instead.
        uid = spare_id()
        deepest = self.at_c("t", "a", *["l%d" % i for i in range(2, 14)])
        write_file(os.path.join(deepest, b"ro"), mode=0o444)
        level_a = self.at_c("t", "a")
        # Files until the search of t/a returns one after the subdirectory.
        count = 0
        while os.listdir(level_a)[-1] == b"l2":
            write_file(os.path.join(level_a, b"x%d" % count))
            count += 1
        after = os.listdir(level_a)
        after = after[after.index(b"l2") + 1:]
        self.give_to(uid)

        def limit_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (72, 72))

        command = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups",
                   ZORV, "/s", "c:/t"]
        run = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, cwd=self.c, env=zorv_env(),
                               preexec_fn=limit_descriptors)
        TwoRunsTest.read_until(run.stdout.fileno(), "(Y/N/M/C)".encode())
        os.chmod(level_a, 0)
        out, err = run.communicate(b"y", timeout=DEADLINE)
        os.chmod(level_a, 0o755)
        self.assertEqual(run.returncode, 1, (out.decode(), err.decode()))
        for name in after:
            self.assertTrue(os.path.exists(os.path.join(level_a, name)), name)
            self.assertIn("\nc:/t/a/" + os.fsdecode(name) + DELETE_FAILED, out.decode())


if __name__ == "__main__":
    unittest.main()

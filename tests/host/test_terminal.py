"""Zorv at a terminal: single keys without Enter, the echoed answer, the quit
key, and the terminal's settings put back however zorv ends.

Each run gets a fresh pseudo-terminal and a small job-control shell of its
own (LAUNCHER below): zorv runs in the foreground process group of that
terminal, as under an interactive shell, so keys typed on the terminal reach
it and the terminal's signal keys (Ctrl-C, Ctrl-\\, Ctrl-Z) signal it.
"""

import os
import pty
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ZORV = os.environ.get("ZORV_BINARY", "")
DEADLINE = 30  # seconds to wait for any one thing zorv should do

PROMPT_END = "属性ですが削除しますか(Y/N/M/C)"
NOT_DELETED = " 削除しませんでした"
ABORTED = "\n処理を中断しました"

# Becomes the session leader of the terminal on standard input, starts zorv
# in a process group of its own in the terminal's foreground, and reports on
# the file descriptor its first argument names: zorv's pid, then "stopped" at each stop, then how zorv
# ended ("exit N" or "signal N").
LAUNCHER = r"""
import fcntl, os, signal, sys, termios
os.setsid()
fcntl.ioctl(0, termios.TIOCSCTTY, 0)
report_fd = int(sys.argv.pop(1))
report = os.fdopen(report_fd, "w", buffering=1)
child = os.fork()
if child == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.close(report_fd)
    os.execv(sys.argv[1], sys.argv[1:])
report.write("%d\n" % child)
while True:
    _, status = os.waitpid(child, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        report.write("stopped\n")
    elif os.WIFSIGNALED(status):
        report.write("signal %d\n" % os.WTERMSIG(status))
        break
    else:
        report.write("exit %d\n" % os.WEXITSTATUS(status))
        break
"""


def zorv_env():
    """The test's environment without any drive mapping, text in UTF-8."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZORV_DRIVE_")}
    env["LC_ALL"] = "C.UTF-8"
    return env


def key_mode(settings):
    """Returns True when `settings` (a tcgetattr list) are single-key mode."""
    lflag = settings[3]
    return not lflag & termios.ICANON and not lflag & termios.ECHO and bool(lflag & termios.ISIG)


class TerminalRun:
    """zorv started by LAUNCHER on a fresh pseudo-terminal."""

    def __init__(self, args, cwd, typed_ahead=""):
        self.master, self.slave = pty.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.output = b""
        self.type(typed_ahead)
        report_read, report_write = os.pipe()
        self.launcher = subprocess.Popen(
            [sys.executable, "-c", LAUNCHER, str(report_write), ZORV, *args],
            stdin=self.slave, stdout=self.slave, stderr=self.slave,
            cwd=cwd, env=zorv_env(), pass_fds=(report_write,))
        os.close(report_write)
        self.report = os.fdopen(report_read, "r")
        self.pid = int(self.next_report())

    def next_report(self):
        ready, _, _ = select.select([self.report], [], [], DEADLINE)
        if not ready:
            raise AssertionError("zorv did not report; screen so far:\n" + self.screen())
        return self.report.readline().strip()

    def pump(self, timeout):
        """Adds what the terminal shows within `timeout` seconds."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                pass

    def screen(self):
        """What zorv put on the terminal, as text with plain newlines."""
        return self.output.decode("utf-8", "replace").replace("\r\n", "\n")

    def wait_for(self, text):
        end = time.monotonic() + DEADLINE
        while text not in self.screen():
            if time.monotonic() > end:
                raise AssertionError("no %r on screen:\n%s" % (text, self.screen()))
            self.pump(0.2)

    def settings(self):
        return termios.tcgetattr(self.slave)

    def wait_for_settings(self, wanted):
        end = time.monotonic() + DEADLINE
        while not wanted(self.settings()):
            if time.monotonic() > end:
                raise AssertionError("terminal settings never changed: %r" % self.settings())
            time.sleep(0.05)

    def type(self, keys):
        os.write(self.master, keys.encode())

    def finish(self):
        """Waits for zorv's end. Returns its exit status, or minus the signal."""
        how, number = self.next_report().split()
        self.launcher.wait(DEADLINE)
        while select.select([self.master], [], [], 0.1)[0]:
            before = len(self.output)
            self.pump(0)
            if len(self.output) == before:
                break
        return int(number) if how == "exit" else -int(number)

    def close(self):
        if self.launcher.poll() is None:
            os.kill(self.pid, signal.SIGKILL)
            self.launcher.wait(DEADLINE)
        self.report.close()
        os.close(self.master)
        os.close(self.slave)


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class TerminalTest(unittest.TestCase):
    def setUp(self):
        # C: is the start-up directory; every run starts in a fresh one.
        self.drive_c = tempfile.mkdtemp(prefix="zorv-term-")
        self.addCleanup(self.remove_drive)

    def remove_drive(self):
        for top, dirs, files in os.walk(self.drive_c):
            for name in dirs:
                os.chmod(os.path.join(top, name), 0o755)
        shutil.rmtree(self.drive_c)

    def make_file(self, relative, mode=0o644):
        path = os.path.join(self.drive_c, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("x")
        os.chmod(path, mode)
        return path

    def start(self, *args, typed_ahead=""):
        run = TerminalRun(list(args), self.drive_c, typed_ahead)
        self.addCleanup(run.close)
        return run

    def assert_restored(self, run):
        self.assertEqual(run.settings(), run.before, "terminal settings not restored")

    def test_prompt_takes_one_key_with_its_echo(self):
        # (key typed, file kept, exit status, what follows the question); a
        # file kept by the answer is the user's choice, not a failure.
        cases = [
            ("n", True, 0, "n" + NOT_DELETED),
            ("N", True, 0, "N" + NOT_DELETED),
            ("y", False, 0, "y"),
            ("Y", False, 0, "Y"),
            ("c", True, 0, "c"),
            ("\r", True, 0, NOT_DELETED),  # Enter is no answer and shows nothing
            ("x", True, 0, "x" + NOT_DELETED),
        ]
        for key, kept, status, shown in cases:
            with self.subTest(key=key):
                target = self.make_file("D/ro.txt", 0o444)
                run = self.start("c:\\D")
                run.wait_for(PROMPT_END)
                self.assertTrue(key_mode(run.settings()), "no single-key mode at the question")
                run.type(key)
                self.assertEqual(run.finish(), status, run.screen())
                line = "\a" + "C:\\D\\ro.txt は ReadOnly " + PROMPT_END + shown
                self.assertTrue(run.screen().endswith(line), run.screen())
                self.assertEqual(os.path.exists(target), kept)
                self.assertEqual(os.path.isdir(os.path.dirname(target)), kept)
                self.assert_restored(run)
                if kept:
                    os.chmod(target, 0o644)
                    shutil.rmtree(os.path.dirname(target))

    def test_quit_key_typed_ahead_of_the_walk(self):
        # The answer and the next key arrive together: "y" answers the
        # question, and the walk's next poll takes the second key, before it
        # fetches another entry. The second listed directory is a long walk
        # that a quit key must spare entirely.
        rest = ["E/%02d/f%02d" % (d, f) for d in range(10) for f in range(20)]
        for key, quits in [("Q", True), ("q", True), ("x", False)]:
            with self.subTest(key=key):
                target = self.make_file("D/sub/ro.txt", 0o444)
                for name in rest:
                    self.make_file(name)
                run = self.start("c:\\D", "c:\\E")
                run.wait_for(PROMPT_END)
                run.type("y" + key)
                self.assertEqual(run.finish(), 0, run.screen())
                self.assertFalse(os.path.exists(target))
                self.assertEqual(run.screen().endswith(PROMPT_END + "y" + ABORTED), quits,
                                 run.screen())
                left = [n for n in rest if os.path.exists(os.path.join(self.drive_c, n))]
                if quits:
                    self.assertEqual(left, rest)
                    self.assertTrue(os.path.isdir(os.path.join(self.drive_c, "D", "sub")))
                    shutil.rmtree(os.path.join(self.drive_c, "D"))
                    shutil.rmtree(os.path.join(self.drive_c, "E"))
                else:
                    self.assertEqual(os.listdir(self.drive_c), [])
                self.assert_restored(run)

    def test_quit_key_with_unconditional_deletion(self):
        # Typed before zorv starts, the key waits in the terminal and is
        # taken at the first poll, before anything is deleted.
        names = ["E/%02d" % f for f in range(30)]
        for name in names:
            self.make_file(name, 0o444)
        run = self.start("/m", "c:\\E", typed_ahead="Q")
        self.assertEqual(run.finish(), 0, run.screen())
        self.assertTrue(run.screen().endswith(ABORTED), run.screen())
        self.assertTrue(all(os.path.exists(os.path.join(self.drive_c, n)) for n in names))
        self.assert_restored(run)

    def test_refused_drive_restores_the_terminal(self):
        keep = self.make_file("keep.txt")
        run = self.start("c:")
        run.wait_for("(Y/N)")
        # The drive question is shown just before its key is read, which is
        # when single-key mode begins.
        run.wait_for_settings(key_mode)
        run.type("n")
        self.assertEqual(run.finish(), 0, run.screen())
        self.assertTrue(run.screen().endswith("(Y/N)n" + ABORTED), run.screen())
        self.assertTrue(os.path.exists(keep))
        self.assert_restored(run)

    def test_usage_screen_leaves_the_terminal_alone(self):
        run = self.start()
        self.assertEqual(run.finish(), 0)
        self.assertIn("(使用方法)", run.screen())
        self.assert_restored(run)

    def test_signals_restore_and_kill(self):
        # (how the signal comes, the signal zorv must die of)
        cases = [
            ("\x03", signal.SIGINT),  # Ctrl-C on the terminal
            ("\x1c", signal.SIGQUIT),  # Ctrl-\ on the terminal
            (signal.SIGTERM, signal.SIGTERM),
            (signal.SIGHUP, signal.SIGHUP),
        ]
        for how, sig in cases:
            with self.subTest(signal=sig.name):
                target = self.make_file("D/ro.txt", 0o444)
                run = self.start("c:\\D")
                run.wait_for(PROMPT_END)
                self.assertTrue(key_mode(run.settings()))
                if isinstance(how, str):
                    run.type(how)
                else:
                    os.kill(run.pid, how)
                self.assertEqual(run.finish(), -sig, run.screen())
                self.assertTrue(os.path.exists(target))
                self.assert_restored(run)
                os.chmod(target, 0o644)
                shutil.rmtree(os.path.dirname(target))

    def test_stop_and_continue(self):
        target = self.make_file("D/ro.txt", 0o444)
        run = self.start("c:\\D")
        run.wait_for(PROMPT_END)
        run.type("\x1a")  # Ctrl-Z
        self.assertEqual(run.next_report(), "stopped")
        self.assert_restored(run)
        os.kill(run.pid, signal.SIGCONT)
        run.wait_for_settings(key_mode)
        run.type("n")
        self.assertEqual(run.finish(), 0, run.screen())
        self.assertTrue(run.screen().endswith(PROMPT_END + "n" + NOT_DELETED), run.screen())
        self.assertTrue(os.path.exists(target))
        self.assert_restored(run)


if __name__ == "__main__":
    unittest.main()

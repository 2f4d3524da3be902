"""Zorv at a terminal: single keys without Enter, the echoed answer, the quit
key, and the terminal's settings put back however zorv ends.

Each run gets a fresh pseudo-terminal and a small job-control shell of its
own (LAUNCHER below): zorv runs in the foreground process group of that
terminal, as under an interactive shell, so keys typed on the terminal reach
it and the terminal's signal keys (Ctrl-C, Ctrl-\\, Ctrl-Z) signal it.
"""

import fcntl
import os
import pty
import re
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

from host_fixture import shift_jis_locale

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
import fcntl, os, resource, signal, sys, termios
os.setsid()
fcntl.ioctl(0, termios.TIOCSCTTY, 0)
report_fd = int(sys.argv.pop(1))
report = os.fdopen(report_fd, "w", buffering=1)
child = os.fork()
if child == 0:
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    os.setpgid(0, 0)
    # As a shell starts a command: Python ignores these two for itself.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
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
    """The test's environment without any drive mapping or locale, text in
    UTF-8, and without TERM: no status line mixes with what a test reads."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("ZORV_DRIVE_", "LC_", "LANG", "LOCPATH", "TERM"))}
    env["LC_ALL"] = "C.UTF-8"
    return env


# Signals sent by kill whose default action ends the program.
ENDING_SIGNALS = [signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE,
                  signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU, signal.SIGXFSZ,
                  signal.SIGVTALRM, signal.SIGPROF, signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS,
                  signal.SIGTRAP, signal.SIGSYS, signal.SIGILL, signal.SIGFPE, signal.SIGSTKFLT,
                  signal.SIGPWR, signal.SIGIO, signal.SIGRTMIN, signal.SIGRTMIN + 1,
                  signal.SIGRTMAX]


def key_mode(settings):
    """Returns True when `settings` (a tcgetattr list) are single-key mode."""
    lflag = settings[3]
    return not lflag & termios.ICANON and not lflag & termios.ECHO and bool(lflag & termios.ISIG)


class TerminalRun:
    """zorv started by LAUNCHER on a fresh pseudo-terminal."""

    def __init__(self, args, cwd, typed_ahead="", env=None, codec="utf-8", stderr_pipe=False,
                 nonblocking=False):
        """`env`: settings added to zorv's environment; `codec`: the
        locale's, for the screen; `stderr_pipe`: standard error goes to a
        pipe (self.errors at the end), not the terminal; `nonblocking`: the
        terminal is shared in non-blocking mode, as a parent may leave it."""
        self.master, self.slave = pty.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.codec = codec
        self.output = b""
        self.errors = b""
        self.type(typed_ahead)
        if nonblocking:
            flags = fcntl.fcntl(self.slave, fcntl.F_GETFL)
            fcntl.fcntl(self.slave, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        report_read, report_write = os.pipe()
        # The settings reach zorv alone: the launcher reads its own script
        # in its locale, and in Shift-JIS a backslash is a yen sign.
        command = [ZORV, *args]
        if env:
            command = [shutil.which("env")] + ["%s=%s" % item for item in env.items()] + command
        self.launcher = subprocess.Popen(
            [sys.executable, "-c", LAUNCHER, str(report_write), *command],
            stdin=self.slave, stdout=self.slave,
            stderr=subprocess.PIPE if stderr_pipe else self.slave,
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
        return self.output.decode(self.codec, "replace").replace("\r\n", "\n")

    def wait_for(self, text, count=1):
        """Waits until `text` is on screen `count` times; fails at once when
        zorv ends (or stops) first."""
        end = time.monotonic() + DEADLINE
        while self.screen().count(text) < count:
            ended = select.select([self.report], [], [], 0)[0]
            if ended:
                self.pump(0.2)
            if time.monotonic() > end or (ended and self.screen().count(text) < count):
                raise AssertionError("%d times %r not on screen:\n%s"
                                     % (count, text, self.screen()))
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
        if self.launcher.stderr is not None:
            self.errors = self.launcher.stderr.read()
        self.launcher.wait(DEADLINE)
        while select.select([self.master], [], [], 0.1)[0]:
            before = len(self.output)
            self.pump(0)
            if len(self.output) == before:
                break
        return int(number) if how == "exit" else -int(number)

    def close(self):
        if self.launcher.poll() is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass  # ended, and the launcher is about to
            self.launcher.wait(DEADLINE)
        self.report.close()
        if self.launcher.stderr is not None:
            self.launcher.stderr.close()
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

    def start(self, *args, typed_ahead="", **options):
        run = TerminalRun(list(args), self.drive_c, typed_ahead, **options)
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
                # The bell rings the terminal; a newline ends the output.
                line = "\a" + "c:\\D\\ro.txt は ReadOnly " + PROMPT_END + shown + "\n"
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
                self.assertEqual(run.screen().endswith(PROMPT_END + "y" + ABORTED + "\n"), quits,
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
        self.assertTrue(run.screen().endswith(ABORTED + "\n"), run.screen())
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
        self.assertTrue(run.screen().endswith("(Y/N)n" + ABORTED + "\n"), run.screen())
        self.assertTrue(os.path.exists(keep))
        self.assert_restored(run)

    def test_usage_screen_leaves_the_terminal_alone(self):
        run = self.start()
        self.assertEqual(run.finish(), 0)
        self.assertIn("(使用方法)", run.screen())
        self.assert_restored(run)

    def test_signals_restore_and_kill(self):
        # (how the signal comes, the signal zorv must die of): every signal
        # whose default action ends a program, but SIGKILL.
        cases = [
            ("\x03", signal.SIGINT),  # Ctrl-C on the terminal
            ("\x1c", signal.SIGQUIT),  # Ctrl-\ on the terminal
        ]
        cases += [(sig, sig) for sig in ENDING_SIGNALS]
        for how, sig in cases:
            with self.subTest(signal=signal.strsignal(sig)):
                target = self.make_file("D/ro.txt", 0o444)
                run = self.start("c:\\D")
                run.wait_for(PROMPT_END)
                self.assertTrue(key_mode(run.settings()))
                if isinstance(how, str):
                    run.type(how)
                else:
                    os.kill(run.pid, how)
                self.assertEqual(run.finish(), -sig, run.screen())
                # The question's line is ended, so the shell's prompt is not
                # written after it.
                self.assertTrue(run.screen().endswith(PROMPT_END + "\n"), run.screen())
                self.assertTrue(os.path.exists(target))
                lflag = run.settings()[3]
                self.assertEqual(lflag & (termios.ECHO | termios.ICANON),
                                 termios.ECHO | termios.ICANON)
                self.assert_restored(run)
                os.chmod(target, 0o644)
                shutil.rmtree(os.path.dirname(target))

    def test_keys_of_several_bytes_are_one_key(self):
        # (what is typed at the first of two questions, the locale): each is
        # one key that answers "not deleted" and never quits. Bytes of it
        # taken as keys of their own would quit at the walk's poll (Q, q)
        # or answer the second question (M deletes everything, C ends the
        # run, anything else shows itself).
        sjis, why = shift_jis_locale()
        cases = [
            (b"\x1b[C", False),  # Right arrow
            (b"\x1bOM", False),  # keypad Enter, application mode
            (b"\x1bOQ", False),  # F2
            (b"\x1b[1;2Q", False),  # Shift-F2
            (b"\x1b[[C", False),  # F3 on the Linux console
            (b"\x1bq", False),  # Alt-q
            (b"\x1b\x1b[C", False),  # Alt-Right
            ("ゲ".encode("cp932"), True),  # 83h 51h: a Q second
            ("ギゲ".encode("cp932"), True),  # 83h 4Dh: an M second, then ゲ at the poll
            ("ゲ".encode(), False),
        ]
        for keys, in_sjis in cases:
            with self.subTest(keys=keys):
                if in_sjis and sjis is None:
                    self.skipTest(why)
                locale = sjis if in_sjis else None
                first, second = self.make_file("D/a", 0o444), self.make_file("D/b", 0o444)
                codec = "cp932" if locale else "utf-8"
                run = self.start("c:\\D", env=locale, codec=codec)
                run.wait_for(PROMPT_END)
                os.write(run.master, keys)
                run.wait_for(PROMPT_END, 2)
                run.type("n")
                self.assertEqual(run.finish(), 0, run.screen())
                asked = [line for line in run.screen().split("\n\a") if PROMPT_END in line]
                self.assertEqual([line[line.index(PROMPT_END):] for line in asked],
                                 [PROMPT_END + NOT_DELETED, PROMPT_END + "n" + NOT_DELETED + "\n"],
                                 run.screen())
                self.assertTrue(os.path.exists(first) and os.path.exists(second))
                self.assert_restored(run)
                for path in (first, second):
                    os.chmod(path, 0o644)
                shutil.rmtree(os.path.dirname(first))

    def test_a_lone_escape_is_a_key(self):
        # Nothing follows it: it answers the first question by itself, and
        # the key typed after the answer is shown belongs to the second.
        first, second = self.make_file("D/a", 0o444), self.make_file("D/b", 0o444)
        run = self.start("c:\\D")
        run.wait_for(PROMPT_END)
        run.type("\x1b")
        run.wait_for(NOT_DELETED)
        run.wait_for(PROMPT_END, 2)
        run.type("y")
        self.assertEqual(run.finish(), 0, run.screen())
        self.assertTrue(run.screen().endswith(PROMPT_END + "y\n"), run.screen())
        # The file asked about first stays, the other goes.
        order = re.findall(r"\\([ab]) は", run.screen())
        self.assertEqual(sorted(order), ["a", "b"], run.screen())
        self.assertEqual([os.path.exists(p) for p in (first, second)],
                         [order[0] == "a", order[0] == "b"])
        self.assert_restored(run)

    def test_a_non_blocking_terminal_is_waited_on(self):
        # A parent left the terminal in non-blocking mode: no key yet is no
        # end of input, and the question waits for one.
        target = self.make_file("D/ro.txt", 0o444)
        run = self.start("c:\\D", nonblocking=True)
        run.wait_for(PROMPT_END)
        self.wait_until_asleep(run.pid)
        self.assertTrue(os.path.exists(target))
        run.type("y")
        self.assertEqual(run.finish(), 0, run.screen())
        self.assertTrue(run.screen().endswith(PROMPT_END + "y\n"), run.screen())
        self.assertFalse(os.path.exists(os.path.dirname(target)))

    @staticmethod
    def wait_until_asleep(pid):
        """Waits until process `pid` sleeps (waiting for a key, here)."""
        end = time.monotonic() + DEADLINE
        while True:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except FileNotFoundError:
                state = "gone"
            if state == "S":
                return
            if state in ("Z", "gone") or time.monotonic() > end:
                raise AssertionError("zorv never waited: state " + state)
            time.sleep(0.01)

    def test_a_report_begins_its_own_line(self):
        # Two drive questions, the first answered: the line naming D:'s
        # directory follows an echoed "y". On the terminal both streams
        # share, a newline comes first; standard error elsewhere gets the
        # lines alone. A newline ends the output.
        drive_d = tempfile.mkdtemp(prefix="zorv-term-d-")
        self.addCleanup(shutil.rmtree, drive_d)
        question = " のすべてのファイルを削除していいですか(Y/N)"
        lines = ["zorv: ドライブ c: は %s です\n" % os.path.realpath(self.drive_c),
                 "zorv: ドライブ d: は %s です\n" % os.path.realpath(drive_d)]
        asked = ["\n\aドライブ c:" + question + "y", "\n\aドライブ d:" + question + "n" + ABORTED]
        for stderr_pipe in [False, True]:
            with self.subTest(stderr_pipe=stderr_pipe):
                keep = self.make_file("keep.txt")
                run = self.start("c:", "d:", env={"ZORV_DRIVE_D": drive_d},
                                 stderr_pipe=stderr_pipe)
                run.wait_for("(Y/N)")
                run.wait_for_settings(key_mode)
                run.type("y")
                run.wait_for("(Y/N)", 2)
                run.type("n")
                self.assertEqual(run.finish(), 0, run.screen())
                if stderr_pipe:
                    self.assertEqual(run.screen(), "".join(asked) + "\n")
                    self.assertEqual(run.errors.decode(), "".join(lines))
                else:
                    self.assertEqual(run.screen(),
                                     lines[0] + asked[0] + "\n" + lines[1] + asked[1] + "\n")
                self.assertTrue(os.path.exists(keep))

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
        self.assertTrue(run.screen().endswith(PROMPT_END + "n" + NOT_DELETED + "\n"), run.screen())
        self.assertTrue(os.path.exists(target))
        self.assert_restored(run)


if __name__ == "__main__":
    unittest.main()

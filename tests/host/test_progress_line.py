"""The status line on standard error: while a run goes on, a terminal there
shows how many entries are gone and the directory being emptied, fitted to
its width; it is erased before anything else is written, at the end and on
an ending signal, so the screen is left as it would be without it. It is
never drawn while standard output is a pipe, a FIFO or a socket, whose
reader may show zorv's words on that screen later than zorv writes them:
KeptScreenTest runs zorv in tmux, a terminal that keeps its screen, and
reads what is left on it at the end.

Every run here has no delay (ZORV_PROGRESS_DELAY=0): the line is drawn at
the walk's first poll in a directory, and again just before zorv waits for
the answer to a question, so what it shows then is known."""

import os
import pty
import re
import select
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import termios
import fcntl
import sys
import unicodedata
import unittest

import test_terminal
from host_fixture import DELETE_FAILED, remove_tree, shift_jis_locale, walk_order
from test_host_status import spare_id
from test_terminal import PROMPT_END, TerminalRun

ZORV = os.environ.get("ZORV_BINARY", "")
DEADLINE = 30  # seconds to wait for any one thing zorv should do

WORDS = " 件削除 "
SHOWN = {"TERM": "xterm", "ZORV_PROGRESS_DELAY": "0"}
# The status lines drawn, in the order they came: each begins with a
# carriage return and ends by erasing the rest of the line.
DRAWN = re.compile("\r(zorv: [^\r\n\x1b]*)\x1b\\[K")
FILES = 30  # in C:\A, which goes whole before the question in the next directory
MANY = 20000  # files in the directory a piped run empties after its question
READ_ONLY_QUESTION = " は ReadOnly " + PROMPT_END


# Makes the terminal on standard error its controlling terminal, as a
# shell's session does, and starts zorv there as a background job: in a
# process group of its own that is not the terminal's foreground. Reports
# zorv's pid on the file descriptor its first argument names, and ends as
# zorv ends.
BACKGROUND = r"""
import fcntl, os, sys, termios
os.setsid()
fcntl.ioctl(2, termios.TIOCSCTTY, 0)
report = int(sys.argv.pop(1))
child = os.fork()
if child == 0:
    os.setpgid(0, 0)
    os.close(report)
    os.execv(sys.argv[1], sys.argv[1:])
os.write(report, b"%d\n" % child)
os.close(report)
_, status = os.waitpid(child, 0)
sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
"""


def columns_of(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


class Screen:
    """What a terminal `columns` wide shows after `output`, in the locale's
    `codec`. Printable text, CR, LF, the bell and erase-to-end-of-line are
    all zorv may send; anything else fails the test."""

    def __init__(self, output, codec="utf-8", columns=80):
        self.rows = [[]]
        self.wrapped = False
        text = output.decode(codec)
        row = column = 0
        at = 0
        while at < len(text):
            if text.startswith("\x1b[K", at):
                del self.rows[row][column:]
                at += 3
                continue
            char = text[at]
            at += 1
            if char == "\r":
                column = 0
            elif char == "\n":
                row += 1
            elif char == "\a":
                continue
            elif unicodedata.category(char).startswith("C"):
                raise AssertionError("control character %r sent in %r" % (char, text))
            else:
                width = columns_of(char)
                if column + width > columns:
                    self.wrapped = True
                    row += 1
                    column = 0
                while len(self.rows) <= row:
                    self.rows.append([])
                cells = self.rows[row]
                cells.extend(" " * (column + width - len(cells)))
                cells[column:column + width] = [char] + [""] * (width - 1)
                column += width
            while len(self.rows) <= row:
                self.rows.append([])

    def text(self):
        return "\n".join("".join(cells).rstrip() for cells in self.rows).rstrip("\n")


def environment(settings):
    """The tests' environment (no TERM, no locale, no drives) with
    `settings`; a setting of None is left out."""
    env = test_terminal.zorv_env()
    env.update(settings)
    return {k: v for k, v in env.items() if v is not None}


class RedirectedRun:
    """zorv with its keys from a pipe, standard output (`stdout`) on one
    pseudo-terminal `columns` wide, on another one, in a file, /dev/null, a
    pipe, a FIFO or a socket, and standard error on that terminal or in a
    file."""

    STDOUT_KINDS = ["terminal", "other terminal", "file", "null", "pipe", "fifo", "socket"]

    def __init__(self, args, cwd, settings, stdout, stderr_on_terminal, columns=80,
                 background=False):
        """`background`: zorv is a background job of the terminal."""
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        self.output = b""
        self.stdout_file = tempfile.TemporaryFile()
        self.stderr_file = tempfile.TemporaryFile()
        # The end zorv's standard output is read from, where it is no file.
        self.reader = None
        self.piped = b""
        given = [slave]  # descriptors zorv gets, closed here once it has them
        target = {"terminal": slave, "file": self.stdout_file, "pipe": subprocess.PIPE,
                  "null": subprocess.DEVNULL}.get(stdout)
        if stdout == "other terminal":
            self.reader, target = pty.openpty()
            given.append(target)
        elif stdout == "fifo":
            folder = tempfile.mkdtemp(prefix="zorv-fifo-")
            fifo = os.path.join(folder, "out")
            os.mkfifo(fifo)
            self.reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            target = os.open(fifo, os.O_WRONLY)
            os.unlink(fifo)
            os.rmdir(folder)
            given.append(target)
        elif stdout == "socket":
            ours, theirs = socket.socketpair()
            self.reader, target = ours.detach(), theirs.detach()
            given.append(target)
        command, fds = [ZORV, *args], ()
        if background:
            report_read, report_write = os.pipe()
            command, fds = [sys.executable, "-c", BACKGROUND, str(report_write), *command], (
                report_write,)
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=target,
            stderr=slave if stderr_on_terminal else self.stderr_file,
            cwd=cwd, env=environment(settings), pass_fds=fds)
        self.pid = self.process.pid
        if background:
            os.close(report_write)
            with os.fdopen(report_read) as report:
                self.pid = int(report.readline())
        if self.process.stdout is not None:
            self.reader = self.process.stdout.fileno()
        for fd in given:
            os.close(fd)

    def written(self):
        """What zorv wrote on standard output so far, when it is not the
        terminal."""
        if self.reader is not None:
            while select.select([self.reader], [], [], 0)[0]:
                try:
                    chunk = os.read(self.reader, 65536)
                except OSError:  # the other terminal's last writer is gone
                    break
                if not chunk:
                    break
                self.piped += chunk
            return self.piped
        self.stdout_file.seek(0)
        return self.stdout_file.read()

    def pump(self, timeout):
        """Adds what the terminal shows within `timeout` seconds; returns
        False once nothing more can come."""
        if not select.select([self.master], [], [], timeout)[0]:
            return True
        try:
            chunk = os.read(self.master, 65536)
        except OSError:  # every end of the terminal's other side is closed
            return False
        self.output += chunk
        return bool(chunk)

    def wait_for_question(self, codec="utf-8"):
        """Waits until zorv asked a question on standard output, a file, in
        the locale's `codec`, and sleeps waiting for its answer; then takes
        what the terminal shows."""
        end = time.monotonic() + DEADLINE
        while True:
            if PROMPT_END.encode(codec) in self.written():
                break
            if time.monotonic() > end or self.process.poll() is not None:
                raise AssertionError("no question; terminal: %r" % self.output)
            self.pump(0.05)
        test_terminal.TerminalTest.wait_until_asleep(self.pid)
        while select.select([self.master], [], [], 0.2)[0] and self.pump(0):
            pass

    def finish(self, answer=None, sig=None):
        """Answers the question or sends `sig`, and waits for zorv's end.
        Returns its exit status, or minus the signal."""
        if sig is not None:
            os.kill(self.pid, sig)
        else:
            self.process.stdin.write(answer)
        self.process.stdin.close()
        status = self.process.wait(DEADLINE)
        while self.pump(0.2):
            pass
        return status

    def file_of(self, stream):
        stream.seek(0)
        return stream.read()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(DEADLINE)
        if not self.process.stdin.closed:
            self.process.stdin.close()
        if self.process.stdout is not None:
            self.process.stdout.close()
        elif self.reader is not None:
            os.close(self.reader)
        os.close(self.master)
        self.stdout_file.close()
        self.stderr_file.close()


class KeptScreen:
    """A shell script run in a detached tmux session `columns` by `rows`
    with 10,000 lines of history: a terminal that keeps what it is shown,
    as a person's does, and logs every byte it gets. The script starts once
    the log is on, and ends by showing END, after which everything before
    it is on the screen and in the log. The script runs in `cwd`, and
    "$kept" names self.folder, where it keeps its own files."""

    END = "zorv-test: the script ended"

    def __init__(self, script, cwd, columns=200, rows=50):
        self.folder = tempfile.mkdtemp(prefix="zorv-tmux-")
        self.socket = os.path.join(self.folder, "socket")
        self.log = os.path.join(self.folder, "pane.log")
        config = os.path.join(self.folder, "tmux.conf")
        with open(config, "w") as f:
            f.write("set-option -g history-limit 10000\n")
        # The pane's environment is the first client's: the tests' own,
        # in a UTF-8 locale that tmux reads the screen in too.
        self.env = {k: v for k, v in test_terminal.zorv_env().items() if k != "TMUX"}
        tmux = " ".join(shlex.quote(word) for word in [shutil.which("tmux"), "-S", self.socket])
        wrapped = "\n".join(["kept=" + shlex.quote(self.folder), tmux + " wait-for start", script,
                             "printf '\\n%s\\n' " + shlex.quote(self.END),
                             "exec " + tmux + " wait-for never"])
        try:
            self.tmux("-f", config, "new-session", "-d", "-s", "zorv", "-x", str(columns),
                      "-y", str(rows), "-c", cwd, "sh", "-c", wrapped)
            self.tmux("pipe-pane", "-t", "zorv", "cat > " + shlex.quote(self.log))
            self.tmux("wait-for", "-S", "start")
        except BaseException:
            self.close()
            raise

    def path(self, name):
        return os.path.join(self.folder, name)

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-S", self.socket, *args], capture_output=True,
                              env=self.env, timeout=DEADLINE)
        if done.returncode != 0:
            raise AssertionError("tmux %s: %s" % (" ".join(args), done.stderr.decode()))
        return done.stdout

    def screen(self):
        """What the terminal shows, its history first, each line as long as
        its text, one line for each that wrapped."""
        shown = self.tmux("capture-pane", "-p", "-J", "-S", "-", "-E", "-", "-t", "zorv")
        return "\n".join(line.rstrip() for line in shown.decode().split("\n")).rstrip("\n")

    def logged(self):
        """Every byte the terminal got so far."""
        try:
            with open(self.log, "rb") as f:
                return f.read()
        except FileNotFoundError:  # the log's own process has not begun
            return b""

    def wait_until(self, shown, why, after_end=False):
        """Waits until `shown()` is true; fails once the script has ended
        without it, or, `after_end`, at the deadline only."""
        end = time.monotonic() + DEADLINE
        while not shown():
            screen = self.screen()
            if (self.END in screen and not after_end) or time.monotonic() > end:
                if shown():
                    return
                raise AssertionError("never %s; screen:\n%s" % (why, screen))
            time.sleep(0.05)

    def type(self, keys):
        self.tmux("send-keys", "-t", "zorv", "-l", keys)

    def finish(self):
        """Waits for the script's end. Returns the final screen."""
        self.wait_until(lambda: self.END in self.screen(), "ended")
        # The log may come after the screen.
        self.wait_until(lambda: self.END.encode() in self.logged(), "logged the end", True)
        return self.screen()

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True,
                       env=self.env, timeout=DEADLINE)
        shutil.rmtree(self.folder)


def zorv_command(args, settings=SHOWN, user=None):
    """The shell's words for zorv run with `args` and `settings` added to
    the environment, as `user` (a uid) when given."""
    words = ["env", *("%s=%s" % item for item in settings.items()), ZORV, *args]
    if user is not None:
        words = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups", *words]
    return " ".join(shlex.quote(word) for word in words)


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class ProgressLineTest(unittest.TestCase):
    def setUp(self):
        self.drive_c = tempfile.mkdtemp(prefix="zorv-progress-")
        self.addCleanup(remove_tree, self.drive_c)

    def make_tree(self, question_dir=b"B"):
        """C:\\A with FILES files, and one read-only file in `question_dir`
        (bytes, below C:), whose question stops the run once C:\\A is gone.
        Returns the path of that file."""
        for number in range(FILES):
            os.makedirs(os.path.join(self.drive_c, "A"), exist_ok=True)
            open(os.path.join(self.drive_c, "A", "f%02d" % number), "w").close()
        folder = os.path.join(os.fsencode(self.drive_c), question_dir)
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, b"ro.txt")
        with open(target, "w") as f:
            f.write("x")
        os.chmod(target, 0o444)
        return target

    def redirected(self, args, settings, stdout="file", stderr_on_terminal=True, columns=80,
                   background=False):
        run = RedirectedRun(args, self.drive_c, settings, stdout, stderr_on_terminal, columns,
                            background)
        self.addCleanup(run.close)
        return run

    def test_the_line_shows_while_zorv_waits_and_goes_however_it_ends(self):
        # Standard output is a file, so the question leaves the line on
        # screen: it tells the count and the directory zorv waits in. Every
        # way out takes it away: the screen ends as it does where no line is
        # drawn (with the report of a question left unanswered, if any).
        shown = "zorv: %d 件削除 c:\\B" % (FILES + 1)  # C:\A's files and C:\A
        cases = [("answered", b"y", None, 0), ("no answer", b"", None, 1),
                 ("SIGTERM", None, signal.SIGTERM, -signal.SIGTERM),
                 ("SIGINT", None, signal.SIGINT, -signal.SIGINT),
                 ("SIGHUP", None, signal.SIGHUP, -signal.SIGHUP)]
        for name, answer, sig, status in cases:
            with self.subTest(end=name):
                screens = []
                for settings in [SHOWN, {}]:
                    target = self.make_tree()
                    run = self.redirected(["c:\\A", "c:\\B"], settings)
                    run.wait_for_question()
                    self.assertEqual(Screen(run.output).text(), shown if settings else "",
                                     run.output)
                    self.assertEqual(run.finish(answer, sig), status, run.output)
                    screens.append(Screen(run.output).text())
                    self.assertEqual(os.path.exists(target), answer != b"y")
                    if os.path.exists(target):
                        os.chmod(target, 0o644)
                        shutil.rmtree(os.path.dirname(target))
                self.assertEqual(screens[0], screens[1])
                self.assertEqual(screens[0] != "", answer == b"", screens[0])

    def test_the_line_names_the_directory_the_walk_came_back_to(self):
        # C:\P's subdirectories are emptied and gone before or after its
        # read-only file's question, as the directory lists them; either
        # way zorv waits in C:\P, and that is what the line names, never a
        # subdirectory it has left.
        subdirectories = 20
        for number in range(subdirectories):
            folder = os.path.join(self.drive_c, "P", "S%02d" % number)
            os.makedirs(folder)
            open(os.path.join(folder, "f"), "w").close()
        target = os.path.join(self.drive_c, "P", "ro.txt")
        open(target, "w").close()
        os.chmod(target, 0o444)
        run = self.redirected(["c:\\P"], SHOWN)
        run.wait_for_question()
        self.assertRegex(Screen(run.output).text(), r"^zorv: \d+ 件削除 c:\\P$", run.output)
        self.assertEqual(run.finish(b"y", None), 0, run.output)
        self.assertFalse(os.path.exists(os.path.join(self.drive_c, "P")))

    def test_a_question_on_the_same_terminal_finds_the_screen_as_it_was(self):
        # Standard input, output and error are one terminal. The line is
        # drawn from the first directory on, and erased before the question:
        # the screen ends as it does where no line is drawn, and no line is
        # drawn over the question's line once it is asked.
        screens = {}
        for term in ["xterm", None]:
            target = self.make_tree()
            run = TerminalRun(["c:\\A", "c:\\B"], self.drive_c,
                              env={**SHOWN, "TERM": term} if term else {})
            self.addCleanup(run.close)
            run.wait_for(PROMPT_END)
            run.type("y")
            self.assertEqual(run.finish(), 0, run.screen())
            self.assertFalse(os.path.exists(target))
            text = run.output.decode()
            drawn = DRAWN.findall(text)
            if term:
                self.assertTrue(drawn, text)
                for line in drawn:
                    self.assertRegex(line, r"^zorv: \d+ 件削除 c:\\[AB]$")
                    self.assertLessEqual(int(line.split()[1]), FILES + 1)
                self.assertLess(text.index(WORDS), text.index(PROMPT_END))
                self.assertNotIn(WORDS, text[text.index(PROMPT_END):])
            else:
                self.assertEqual(drawn, [])
                self.assertNotIn(WORDS, text)
            screens[term] = Screen(run.output).text()
        self.assertTrue(screens[None].endswith(PROMPT_END + "y"), screens[None])
        self.assertEqual(screens["xterm"], screens[None])

    def test_no_line_where_it_cannot_be_erased_or_is_not_due(self):
        # Standard error a file (standard output the terminal), or a terminal
        # that cannot erase a line, or a delay that has not passed, or zorv a
        # background job whose terminal's line is the shell's, or standard
        # output a pipe, a FIFO or a socket, whose reader may show the
        # question on the same screen later than zorv writes it: no line at
        # all, neither in the walk nor while zorv waits.
        cases = [
            ("standard error a file", SHOWN, "terminal", False),
            ("TERM unset", {**SHOWN, "TERM": None}, "file", True),
            ("TERM empty", {**SHOWN, "TERM": ""}, "file", True),
            ("TERM dumb", {**SHOWN, "TERM": "dumb"}, "file", True),
            ("long delay", {**SHOWN, "ZORV_PROGRESS_DELAY": "999999999"}, "file", True),
            ("question in a pipe", SHOWN, "pipe", True),
            ("question in a FIFO", SHOWN, "fifo", True),
            ("question in a socket", SHOWN, "socket", True),
            ("background job", SHOWN, "file", True),
        ]
        for name, settings, stdout, stderr_on_terminal in cases:
            with self.subTest(case=name):
                self.make_tree()
                run = self.redirected(["c:\\A", "c:\\B"], settings, stdout, stderr_on_terminal,
                                      background=name == "background job")
                stdout_on_terminal = stdout == "terminal"
                if stdout_on_terminal:
                    deadline = time.monotonic() + DEADLINE
                    while PROMPT_END.encode() not in run.output:
                        self.assertLess(time.monotonic(), deadline, run.output)
                        run.pump(0.1)
                else:
                    run.wait_for_question()
                    self.assertEqual(run.output, b"")
                self.assertEqual(run.finish(b"y"), 0)
                self.assertEqual(run.file_of(run.stderr_file), b"")
                if stdout_on_terminal:
                    self.assertTrue(Screen(run.output).text().endswith(PROMPT_END + "y"),
                                    run.output)
                    self.assertNotIn(WORDS.encode(), run.output)
                else:
                    self.assertEqual(run.output, b"")
                    self.assertTrue(run.written().endswith(PROMPT_END.encode() + b"y\n"),
                                    run.written())
                self.assertEqual(os.listdir(self.drive_c), [])

    def test_the_line_is_drawn_unless_output_may_show_here_later(self):
        # Standard output the same terminal, another one, a file or
        # /dev/null: the line is drawn at the walk's first poll and erased
        # at the end. A pipe, a FIFO or a socket: never drawn at all.
        later = {"pipe", "fifo", "socket"}
        for stdout in RedirectedRun.STDOUT_KINDS:
            with self.subTest(stdout=stdout):
                os.makedirs(os.path.join(self.drive_c, "A"))
                for number in range(FILES):
                    open(os.path.join(self.drive_c, "A", "f%02d" % number), "w").close()
                run = self.redirected(["c:\\A"], SHOWN, stdout)
                self.assertEqual(run.finish(b""), 0, run.output)
                drawn = DRAWN.findall(run.output.decode())
                if stdout in later:
                    self.assertEqual(run.output, b"")
                else:
                    self.assertTrue(drawn, run.output)
                    for line in drawn:
                        self.assertRegex(line, r"^zorv: \d+ 件削除 c:\\A$")
                    self.assertEqual(Screen(run.output).text(), "", run.output)
                self.assertEqual(run.written(), b"")
                self.assertEqual(os.listdir(self.drive_c), [])

    def test_the_line_fits_the_terminal(self):
        # (directory asked in, width, the line while zorv waits): a path too
        # long loses its beginning, a terminal too narrow for the count gets
        # no line, and a control character in a name is shown, never sent.
        deep = b"QUESTION/ASKED/HERE"
        cases = [
            (deep, 80, "zorv: 31 件削除 c:\\QUESTION\\ASKED\\HERE"),
            (deep, 39, "zorv: 31 件削除 c:\\QUESTION\\ASKED\\HERE"),
            (deep, 38, "zorv: 31 件削除 ...UESTION\\ASKED\\HERE"),
            (deep, 36, "zorv: 31 件削除 ...STION\\ASKED\\HERE"),
            (deep, 30, "zorv: 31 件削除 ...ASKED\\HERE"),
            (deep, 25, "zorv: 31 件削除 ...\\HERE"),
            (deep, 20, "zorv: 31 件削除 ..."),
            (deep, 19, ""),
            (deep, 12, ""),
            (b"Q\x1bZ", 80, "zorv: 31 件削除 c:\\Q^[Z"),
            (b"Q\x1bZ", 23, "zorv: 31 件削除 ...^[Z"),
            (b"Q\x1bZ", 22, "zorv: 31 件削除 ...Z"),
        ]
        for question_dir, columns, shown in cases:
            with self.subTest(dir=question_dir, columns=columns):
                target = self.make_tree(question_dir)
                top = os.fsdecode(question_dir.split(b"/")[0])
                run = self.redirected(["c:\\A", "c:\\" + os.fsdecode(question_dir).replace("/", "\\")],
                                      SHOWN, columns=columns)
                run.wait_for_question()
                screen = Screen(run.output, columns=columns)
                self.assertEqual(screen.text(), shown, run.output)
                self.assertFalse(screen.wrapped, run.output)
                for line in DRAWN.findall(run.output.decode()):
                    self.assertLess(columns_of(line), columns, line)
                self.assertEqual(run.finish(b"n"), 0)
                self.assertEqual(Screen(run.output, columns=columns).text(), "", run.output)
                os.chmod(target, 0o644)
                shutil.rmtree(os.path.join(self.drive_c, top))

    def test_shift_jis_shows_the_path_in_its_encoding_cut_whole(self):
        # 表 and ソ end in 5Ch, a backslash on its own. At 30 and 28 columns
        # the room left is one column more than whole characters fill: the
        # double-byte character that would straddle it goes whole.
        locale, why = shift_jis_locale()
        if locale is None:
            self.skipTest(why)
        names = "表示テスト/ソース"
        cases = [
            (80, "zorv: 31 件削除 c:\\表示テスト\\ソース"),
            (30, "zorv: 31 件削除 ...ト\\ソース"),
            (29, "zorv: 31 件削除 ...ト\\ソース"),
            (28, "zorv: 31 件削除 ...\\ソース"),
            (26, "zorv: 31 件削除 ...ソース"),
        ]
        for columns, shown in cases:
            with self.subTest(columns=columns):
                target = self.make_tree(names.encode("cp932"))
                run = self.redirected([b"c:\\A", ("c:\\" + names.replace("/", "\\")).encode("cp932")],
                                      {**SHOWN, **locale}, columns=columns)
                run.wait_for_question("cp932")
                self.assertIn(b"\r" + shown.encode("cp932") + b"\x1b[K", run.output)
                self.assertEqual(Screen(run.output, "cp932", columns).text(), shown, run.output)
                self.assertEqual(run.finish(b"n"), 0)
                self.assertEqual(Screen(run.output, "cp932", columns).text(), "", run.output)
                os.chmod(target, 0o644)
                shutil.rmtree(os.path.join(os.fsencode(self.drive_c), names.split("/")[0].encode("cp932")))

    def test_the_path_shows_the_separator_typed(self):
        # (the directory typed, width, the line while zorv waits): the
        # first separator typed is the one shown, a run of them as one (a
        # slash typed last stays); a second byte 5Ch (表, ソ) stays in its
        # character.
        locale, why = shift_jis_locale()
        if locale is None:
            self.skipTest(why)
        names = "表示テスト/ソース"
        cases = [
            ("c:/表示テスト/ソース", 80, "zorv: 31 件削除 c:/表示テスト/ソース"),
            ("c:/表示テスト\\ソース/", 80, "zorv: 31 件削除 c:/表示テスト/ソース/"),
            ("c://表示テスト//ソース", 30, "zorv: 31 件削除 ...ト/ソース"),
            ("c:\\表示テスト/ソース", 80, "zorv: 31 件削除 c:\\表示テスト\\ソース"),
        ]
        for typed, columns, shown in cases:
            with self.subTest(typed=typed, columns=columns):
                target = self.make_tree(names.encode("cp932"))
                run = self.redirected([b"c:/A", typed.encode("cp932")], {**SHOWN, **locale},
                                      columns=columns)
                run.wait_for_question("cp932")
                self.assertIn(b"\r" + shown.encode("cp932") + b"\x1b[K", run.output)
                self.assertEqual(run.finish(b"n"), 0)
                os.chmod(target, 0o644)
                shutil.rmtree(os.path.join(os.fsencode(self.drive_c), names.split("/")[0].encode("cp932")))


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class KeptScreenTest(unittest.TestCase):
    """zorv's standard output reaches the screen its standard error is
    through a pipe, whose reader (cat, tee) shows it when it can; whatever
    the pane was shown stays on the final screen."""

    def setUp(self):
        if shutil.which("tmux") is None:
            self.fail("tmux is missing: install the Debian package tmux (tools/install-deps)")

    def new_drive(self):
        """A fresh drive C: for one case, gone at the end."""
        drive_c = tempfile.mkdtemp(prefix="zorv-screen-")
        self.addCleanup(remove_tree, drive_c)
        return drive_c

    def kept_screen(self, script, drive_c):
        screen = KeptScreen(script, drive_c)
        self.addCleanup(screen.close)
        return screen

    def fill(self, folder, names):
        os.makedirs(folder, exist_ok=True)
        for name in names:
            open(os.path.join(folder, name), "w").close()

    def status(self, screen):
        with open(screen.path("status")) as f:
            return int(f.read())

    def test_a_question_stays_on_the_screen_its_pipe_leads_to(self):
        # C:\A's read-only file is asked about, and C:\B's many files go
        # after the answer. (what standard output is, the script): through
        # a pipe the question shows here, later than zorv writes it, and the
        # line is never drawn; in a file it does not, and the line shows
        # while zorv waits and is gone at the end.
        cases = [("| cat", '{ %s; echo $? > "$kept/status"; } | cat'),
                 ("| tee", '{ %s; echo $? > "$kept/status"; } | tee "$kept/out"'),
                 ("> file", '%s > "$kept/out"; echo $? > "$kept/status"')]
        for name, script in cases:
            with self.subTest(stdout=name):
                drive_c = self.new_drive()
                self.fill(os.path.join(drive_c, "a"), ["ro"])
                os.chmod(os.path.join(drive_c, "a", "ro"), 0o444)
                self.fill(os.path.join(drive_c, "b"), ("f%05d" % n for n in range(MANY)))
                screen = self.kept_screen(script % zorv_command(["c:/a", "c:/b"]), drive_c)
                question = "c:/a/ro" + READ_ONLY_QUESTION
                if name == "> file":
                    def asked():
                        if not os.path.exists(screen.path("out")):
                            return False
                        with open(screen.path("out"), "rb") as f:
                            return question.encode() in f.read()
                    screen.wait_until(asked, "asked in the file")
                    screen.wait_until(lambda: "zorv: 0 件削除 c:/a" in screen.screen(),
                                      "drawn the line while zorv waits")
                else:
                    screen.wait_until(lambda: question in screen.screen(), "asked")
                screen.type("y")
                final = screen.finish()
                self.assertEqual(self.status(screen), 0, final)
                self.assertEqual(os.listdir(drive_c), [])
                drawn = DRAWN.findall(screen.logged().decode(errors="replace"))
                if name == "> file":
                    self.assertTrue(drawn, screen.logged())
                    for line in drawn:
                        self.assertRegex(line, r"^zorv: [\d,]+ 件削除 c:/[ab]$")
                    self.assertEqual(final, "\n" + screen.END)
                else:
                    self.assertEqual(drawn, [])
                    self.assertEqual(screen.logged().count(WORDS.encode()), 0)
                    # zorv ends its line; the script's newline before its
                    # end leaves a blank row.
                    self.assertEqual(final.split("\n"), ["", question + "y", "", screen.END])
                if name != "| cat":
                    # No bell in a pipe or a file, and a newline at the end.
                    with open(screen.path("out"), "rb") as f:
                        self.assertEqual(f.read().decode(), "\n" + question + "y\n")

    def test_every_failure_stays_on_the_screen_its_pipe_leads_to(self):
        # Files among many that stay, each said on standard output, which
        # goes through cat, and on standard error, which the terminal gets
        # at once: the two come in any interleaving, but nothing of either
        # is wiped. (who runs zorv, where the files that stay are, why)
        uid = spare_id()
        cases = [(None, "", "Operation not permitted"),
                 (uid, "held", "Permission denied")]
        for user, held_in, reason in cases:
            with self.subTest(reason=reason):
                drive_c = self.new_drive()
                b = os.path.join(drive_c, "b")
                held_dir = os.path.join(b, held_in)
                if user is None:
                    names = ["f%05d" % n for n in range(MANY)]
                    held = names[::MANY // 400]
                    self.fill(b, names)
                    done = subprocess.run(["chattr", "+i", *(os.path.join(b, n) for n in held)],
                                          capture_output=True)
                    if done.returncode != 0:
                        self.skipTest("chattr +i is not supported here: "
                                      + done.stderr.decode(errors="replace").strip())
                else:
                    held = ["f%03d" % n for n in range(400)]
                    self.fill(b, ("f%05d" % n for n in range(MANY - 400)))
                    self.fill(held_dir, held)
                    for parent, _, files in os.walk(drive_c):
                        for entry in [parent, *(os.path.join(parent, f) for f in files)]:
                            os.lchown(entry, user, user)
                    os.chmod(held_dir, 0o555)
                # The walk takes the names in the order the system lists them,
                # or, the directory of every file, in inode order.
                order = [n for n in walk_order(held_dir) if n in set(held)]
                screen = self.kept_screen('{ %s; echo $? > "$kept/status"; } | cat'
                                          % zorv_command(["/m", "/r", "c:/b"], user=user), drive_c)
                final = screen.finish()
                self.assertEqual(self.status(screen), 1, final)
                self.assertEqual(DRAWN.findall(screen.logged().decode(errors="replace")), [])
                self.assertEqual(screen.logged().count(WORDS.encode()), 0)
                shown = "c:/b/" + (held_in + "/" if held_in else "")
                # Standard error's lines are written whole, each in one go.
                reports = re.compile(r"zorv: %s(f\d+): ファイルを削除できません: %s\n"
                                     % (re.escape(shown), reason))
                self.assertEqual(reports.findall(final + "\n"), order, final)
                # What is left is standard output's lines, each whole but for
                # a character that a line of standard error split (the
                # terminal drops its bytes).
                rest = [row for row in reports.sub("", final + "\n").split("\n") if row]
                failure = re.compile(r"%s(f\d+) " % re.escape(shown))
                said = []
                for row in rest:
                    named = failure.match(row)
                    left = iter(shown + named.group(1) + DELETE_FAILED) if named else iter("")
                    said.append(named.group(1) if all(c in left for c in row) else row)
                self.assertEqual(said, order + [screen.END], final)
                self.assertEqual(sorted(os.listdir(held_dir)), sorted(held))


if __name__ == "__main__":
    unittest.main()

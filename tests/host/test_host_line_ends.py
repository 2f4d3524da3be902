"""Output that ends like a line: at every way out, when the last byte zorv
wrote to standard output was no newline, a newline follows, whether standard
output is a terminal, a pipe or a file; the bell rings only a terminal."""

import os
import pty
import select
import signal
import subprocess
import tempfile
import time
import unittest

from host_fixture import DEADLINE, ZORV, DriveTestCase, write_file, zorv_env

PROMPT_END = "属性ですが削除しますか(Y/N/M/C)"
QUESTION = "\n\ac:\\t\\ro.txt は ReadOnly " + PROMPT_END
NOT_DELETED = " 削除しませんでした"
DRIVE_QUESTION = "\n\aドライブ c: のすべてのファイルを削除していいですか(Y/N)"
ABORTED = "\n処理を中断しました"
REFUSED = "\n\aファイル名の指定が不正です"
NO_ANSWER = "入力が終わり、問い合わせに答えがありません"

# (way out, arguments, keys, what a terminal shows before the end, status);
# keys None: nobody writes to standard input, and SIGTERM comes at the
# question.
WAYS_OUT = [
    ("the end", ["c:\\t"], b"n", QUESTION + "n" + NOT_DELETED, 0),
    ("C", ["c:\\t"], b"c", QUESTION + "c", 0),
    ("refused drive question", ["c:"], b"n", DRIVE_QUESTION + "n" + ABORTED, 0),
    ("refusal", ["/m", "c:\\*"], b"", REFUSED, 1),
    ("end of input", ["c:\\t"], b"", QUESTION + NOT_DELETED, 1),
    ("ending signal", ["c:\\t"], None, QUESTION, -signal.SIGTERM),
    ("nothing said", ["/m", "c:\\t"], b"", "", 0),
]


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class LineEndsTest(DriveTestCase):
    def setUp(self):
        super().setUp()
        write_file(self.at_c("t", "ro.txt"), mode=0o444)

    def start(self, args, stdout, stderr=subprocess.PIPE):
        return subprocess.Popen([ZORV, *args], stdin=subprocess.PIPE, stdout=stdout,
                                stderr=stderr, cwd=self.c, env=zorv_env())

    def answer(self, run, keys, shown):
        """Gives `keys`, or SIGTERM once `shown()` holds the question."""
        if keys is None:
            deadline = time.monotonic() + DEADLINE
            while PROMPT_END.encode() not in shown():
                self.assertLess(time.monotonic(), deadline, shown())
                time.sleep(0.01)
            run.send_signal(signal.SIGTERM)
            keys = b""
        run.stdin.write(keys)
        run.stdin.close()

    def run_on_terminal(self, args, keys, stderr=subprocess.PIPE):
        """Standard output a terminal (keys from a pipe). Returns (status,
        what it shows with plain newlines)."""
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        run = self.start(args, slave, slave if stderr is None else stderr)
        os.close(slave)
        shown = bytearray()

        def pump(timeout):
            """Adds what the terminal shows within `timeout`; False when
            nothing more came."""
            if not select.select([master], [], [], timeout)[0]:
                return False
            try:
                chunk = os.read(master, 65536)
            except OSError:  # every writer gone
                return False
            shown.extend(chunk)
            return bool(chunk)

        def so_far():
            pump(0.01)
            return bytes(shown)

        self.answer(run, keys, so_far)
        status = run.wait(DEADLINE)
        while pump(0.2):
            pass
        if run.stderr is not None:
            run.stderr.close()
        return status, bytes(shown).decode().replace("\r\n", "\n")

    def run_into_pipe(self, args, keys):
        run = self.start(args, subprocess.PIPE)
        shown = bytearray()

        def so_far():
            if select.select([run.stdout], [], [], 0.01)[0]:
                shown.extend(os.read(run.stdout.fileno(), 65536))
            return bytes(shown)

        self.answer(run, keys, so_far)
        shown.extend(run.stdout.read())
        run.stdout.close()
        run.stderr.close()
        return run.wait(DEADLINE), bytes(shown).decode()

    def run_into_file(self, args, keys):
        with tempfile.TemporaryFile() as out:
            run = self.start(args, out)

            def so_far():
                return os.pread(out.fileno(), 65536, 0)

            self.answer(run, keys, so_far)
            status = run.wait(DEADLINE)
            run.stderr.close()
            return status, so_far().decode()

    def test_every_way_out_ends_the_line(self):
        for way, args, keys, text, status in WAYS_OUT:
            for kind, run in [("terminal", self.run_on_terminal), ("pipe", self.run_into_pipe),
                              ("file", self.run_into_file)]:
                with self.subTest(way=way, stdout=kind):
                    # A terminal gets the bell; nothing else does.
                    expected = text if kind == "terminal" else text.replace("\a", "")
                    self.assertEqual(run(args, keys), (status, expected + "\n" if text else ""))
                    write_file(self.at_c("t", "ro.txt"), mode=0o444)

    def test_a_line_on_the_same_terminal_already_ends_it(self):
        # The reason on standard error starts a line of its own and ends
        # with a newline: no empty line after it.
        status, shown = self.run_on_terminal(["c:\\t"], b"", stderr=None)
        self.assertEqual(status, 1)
        self.assertEqual(shown, QUESTION + NOT_DELETED + "\nzorv: c:\\t\\ro.txt: " + NO_ANSWER + "\n")

    def test_a_reader_gone_does_not_change_the_ending_signal(self):
        # The line's end finds nobody to read it: zorv still dies of the
        # signal it was sent, not of SIGPIPE.
        run = self.start(["c:\\t"], subprocess.PIPE)
        shown = b""
        while PROMPT_END.encode() not in shown:
            chunk = os.read(run.stdout.fileno(), 65536)
            self.assertTrue(chunk, shown)
            shown += chunk
        run.stdout.close()
        run.send_signal(signal.SIGTERM)
        run.stdin.close()
        self.assertEqual(run.wait(DEADLINE), -signal.SIGTERM)
        run.stderr.close()
        self.assertTrue(os.path.exists(self.at_c("t", "ro.txt")))


if __name__ == "__main__":
    unittest.main()

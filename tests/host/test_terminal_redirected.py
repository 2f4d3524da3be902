"""Zorv without a terminal: keys from a pipe or a file, the end of input, and
message text in the locale's character set."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from host_fixture import shift_jis_locale

ZORV = os.environ.get("ZORV_BINARY", "")
DEADLINE = 30

PROMPT_END = "属性ですが削除しますか(Y/N/M/C)"
NOT_DELETED = " 削除しませんでした"
ABORTED = "\n処理を中断しました"
NO_ANSWER = "入力が終わり、問い合わせに答えがありません"


def zorv_env(**settings):
    """The test's environment without drive mappings or locale, plus `settings`."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("ZORV_DRIVE_", "LC_", "LANG", "LOCPATH"))}
    env.update(settings)
    return env


class DriveTest(unittest.TestCase):
    """Each test runs zorv in a fresh temporary folder, which is its C:."""

    def setUp(self):
        self.drive_c = tempfile.mkdtemp(prefix="zorv-keys-")
        self.addCleanup(self.remove_drive)

    def remove_drive(self):
        for top, _, files in os.walk(self.drive_c):
            for name in files:
                os.chmod(os.path.join(top, name), 0o644)
        shutil.rmtree(self.drive_c)

    def make_file(self, relative, mode=0o644):
        path = os.path.join(self.drive_c, os.fsdecode(relative))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("x")
        os.chmod(path, mode)
        return path

    def run_zorv(self, args, stdin, stdin_bytes=None, **env):
        """Runs zorv to its end, `stdin_bytes` written to the pipe `stdin`
        when given. Returns (status, stdout bytes, stderr bytes)."""
        keys = {"stdin": stdin} if stdin_bytes is None else {"input": stdin_bytes}
        done = subprocess.run([ZORV, *args], **keys, capture_output=True, cwd=self.drive_c,
                              env=zorv_env(**env), timeout=DEADLINE)
        return done.returncode, done.stdout, done.stderr


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class KeysFromInputTest(DriveTest):
    def test_end_of_input_answers_no(self):
        # At the end of input a question gets a byte that is no answer: the
        # file stays, the drive question ends the run before anything is
        # deleted, and nothing is echoed. Nobody chose either, so the run
        # says so and fails.
        kept = self.make_file("D/ro.txt", 0o444)
        for name, stdin in [("empty file", "file"), ("/dev/null", subprocess.DEVNULL)]:
            with self.subTest(input=name):
                if stdin == "file":
                    stdin = tempfile.TemporaryFile()
                    self.addCleanup(stdin.close)
                status, out, err = self.run_zorv(["c:\\D"], stdin, LC_ALL="C.UTF-8")
                self.assertEqual(status, 1)
                self.assertEqual(err.decode(), "zorv: c:\\D\\ro.txt: " + NO_ANSWER + "\n")
                self.assertTrue(out.decode().endswith(PROMPT_END + NOT_DELETED + "\n"), out.decode())
                self.assertTrue(os.path.exists(kept))
                status, out, err = self.run_zorv(["c:"], stdin, LC_ALL="C.UTF-8")
                self.assertEqual(status, 1)
                self.assertTrue(out.decode().endswith("(Y/N)\n"), out.decode())
                self.assertIn("zorv: c: " + NO_ANSWER, err.decode())
                self.assertNotIn("::", err.decode())
                self.assertTrue(os.path.exists(kept))

    def test_keys_are_taken_in_order(self):
        # Two drive questions come before any walk, so each takes the next
        # byte of the input; the end of input answers none (status 1, no
        # abort notice). Every answer here ends in a refusal, so nothing on
        # either drive is deleted.
        drive_d = tempfile.mkdtemp(prefix="zorv-keys-d-")
        self.addCleanup(shutil.rmtree, drive_d)
        kept = [self.make_file("keep.txt"), os.path.join(drive_d, "keep.txt")]
        open(kept[1], "w").close()
        question = " のすべてのファイルを削除していいですか(Y/N)"
        for keys, shown, ended in [(b"yn", ["y", "n"], False), (b"y", ["y", ""], True),
                                   (b"nY", ["n"], False)]:
            with self.subTest(keys=keys):
                with tempfile.TemporaryFile() as stdin:
                    stdin.write(keys)
                    stdin.seek(0)
                    status, out, _ = self.run_zorv(["c:", "d:"], stdin, LC_ALL="C.UTF-8",
                                                   ZORV_DRIVE_D=drive_d)
                self.assertEqual(status, 1 if ended else 0)
                # A pipe gets no bell, and the output ends with a newline.
                asked = "".join("\nドライブ %s:%s%s" % (drive, question, key)
                                for drive, key in zip("cd", shown))
                self.assertEqual(out.decode(), asked + ("" if ended else ABORTED) + "\n")
                self.assertTrue(all(os.path.exists(p) for p in kept))

    def asked_order(self, out):
        """The names of D's files in the order their questions came."""
        return re.findall(rb"c:\\D\\(\w+) ", out)

    def test_each_question_takes_the_next_key(self):
        # Nothing but the questions reads a pipe: the walk's polls before
        # each entry leave it alone, so the first key answers the first
        # question however soon it is there. Run many times, as a poll that
        # raced the writer would take it only now and then.
        for run in range(20):
            with self.subTest(run=run):
                files = [self.make_file("D/f%d" % i, 0o444) for i in range(2)]
                status, out, err = self.run_zorv(["c:\\D"], None, LC_ALL="C.UTF-8",
                                                 stdin_bytes=b"ny")
                self.assertEqual((status, err), (0, b""), out.decode())
                order = self.asked_order(out)
                self.assertEqual(sorted(order), [b"f0", b"f1"], out.decode())
                self.assertTrue(os.path.exists(os.path.join(self.drive_c, "D", order[0].decode())))
                self.assertFalse(os.path.exists(os.path.join(self.drive_c, "D", order[1].decode())))
                shutil.rmtree(os.path.join(self.drive_c, "D"), ignore_errors=True)

    def test_answers_one_to_a_line(self):
        # A script answers one question a line: the line ends (LF, CR) between
        # answers answer nothing. (input, the answers the questions get in
        # order: True deletes, False keeps, None is the end of input)
        cases = [
            ("yes", [True] * 4),
            (b"y\nn\n", [True, False, None, None]),
            (b"n\ny\nn\ny\n", [False, True, False, True]),
            (b"y\r\nn\r\ny\r\nn\r\n", [True, False, True, False]),
            (b"\n\r\n\nn\n\ny\n\n", [False, True, None, None]),
            (b"nyny", [False, True, False, True]),
        ]
        for keys, answers in cases:
            with self.subTest(keys=keys):
                for i in range(len(answers)):
                    self.make_file("D/f%d" % i, 0o444)
                if keys == "yes":
                    yes = subprocess.Popen(["yes"], stdout=subprocess.PIPE)
                    self.addCleanup(yes.wait)
                    self.addCleanup(yes.kill)
                    status, out, err = self.run_zorv(["c:\\D"], yes.stdout, LC_ALL="C.UTF-8")
                    yes.stdout.close()
                else:
                    status, out, err = self.run_zorv(["c:\\D"], None, LC_ALL="C.UTF-8",
                                                     stdin_bytes=keys)
                ended = None in answers
                self.assertEqual(status, 1 if ended else 0, out.decode())
                self.assertEqual(err.decode().count(NO_ANSWER), answers.count(None), err)
                order = self.asked_order(out)
                self.assertEqual(len(order), len(answers), out.decode())
                for name, gone in zip(order, answers):
                    path = os.path.join(self.drive_c, "D", name.decode())
                    self.assertEqual(os.path.exists(path), not gone, (name, out.decode()))
                # Each question shows its answer, and no line end: y or n
                # echoed, nothing at the end of input.
                shown = re.findall(rb"\(Y/N/M/C\)(.)", out)
                self.assertEqual(shown, [{True: b"y", False: b"n", None: b" "}[answer]
                                         for answer in answers], out.decode())
                self.assertNotIn(b"\r", out)
                self.remove_drive()
                os.mkdir(self.drive_c)

    def test_yes_answers_the_drive_question_too(self):
        # `yes |` answers Y to the drive question and to every file's, so
        # the whole drive goes; its first line end is no N for the question
        # after it. A line that is only a line end answers nothing either.
        for feed in ["yes", b"\ny\n\ny\n"]:
            with self.subTest(feed=feed):
                drive_d = tempfile.mkdtemp(prefix="zorv-keys-d-")
                self.addCleanup(shutil.rmtree, drive_d, True)
                for name in ["a/ro.txt", "plain.txt"]:
                    os.makedirs(os.path.join(drive_d, os.path.dirname(name)), exist_ok=True)
                    with open(os.path.join(drive_d, name), "w") as f:
                        f.write("x")
                os.chmod(os.path.join(drive_d, "a/ro.txt"), 0o444)
                if feed == "yes":
                    yes = subprocess.Popen(["yes"], stdout=subprocess.PIPE)
                    self.addCleanup(yes.wait)
                    self.addCleanup(yes.kill)
                    status, out, err = self.run_zorv(["d:"], yes.stdout, LC_ALL="C.UTF-8",
                                                     ZORV_DRIVE_D=drive_d)
                    yes.stdout.close()
                else:
                    status, out, err = self.run_zorv(["d:"], None, LC_ALL="C.UTF-8",
                                                     ZORV_DRIVE_D=drive_d, stdin_bytes=feed)
                self.assertEqual(status, 0, (out.decode(), err.decode()))
                self.assertEqual(os.listdir(drive_d), [])
                self.assertNotIn(ABORTED.encode(), out)
                self.assertEqual(out.count(b"(Y/N)y"), 1, out.decode())
                self.assertEqual(out.count(b"(Y/N/M/C)y"), 1, out.decode())

    def test_a_key_is_a_character_of_the_locale(self):
        # (locale, input, which of the questions in order delete): Q is no
        # quit key here; a character of several bytes answers one question,
        # and none of its bytes answers the next (ギ is 83h 4Dh, an M).
        sjis, why = shift_jis_locale()
        cases = [
            ({"LC_ALL": "C.UTF-8"}, b"qy", [False, True]),
            (sjis, "ギ".encode("cp932") + b"ny", [False, False, True]),
            ({"LC_ALL": "C.UTF-8"}, "ゲ".encode() + b"ny", [False, False, True]),
            ({"LC_ALL": "C"}, b"\xe3ny", [False, False, True]),
        ]
        for locale, keys, deleted in cases:
            with self.subTest(keys=keys):
                if locale is None:
                    self.skipTest(why)
                for i in range(len(deleted)):
                    self.make_file("D/f%d" % i, 0o444)
                status, out, err = self.run_zorv(["c:\\D"], None, stdin_bytes=keys,
                                                 **locale)
                self.assertEqual((status, err), (0, b""), out)
                order = self.asked_order(out)
                self.assertEqual(len(order), len(deleted), out)
                for name, gone in zip(order, deleted):
                    path = os.path.join(self.drive_c, "D", name.decode())
                    self.assertEqual(os.path.exists(path), not gone, name)
                self.remove_drive()
                os.mkdir(self.drive_c)

    def test_silent_pipe_is_not_the_end(self):
        # The walk's polls find no key in a pipe nobody has written to yet;
        # the question must still wait for one, and be readable before that.
        target = self.make_file("D/ro.txt", 0o444)
        zorv = subprocess.Popen([ZORV, "c:\\D"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                cwd=self.drive_c, env=zorv_env(LC_ALL="C.UTF-8"))
        self.addCleanup(zorv.stdout.close)
        self.addCleanup(zorv.kill)
        shown = b""
        while PROMPT_END.encode() not in shown:
            byte = zorv.stdout.read(1)
            self.assertTrue(byte, "zorv ended before asking: %r" % shown)
            shown += byte
        self.assertTrue(os.path.exists(target))
        zorv.stdin.write(b"y")
        zorv.stdin.close()
        shown += zorv.stdout.read()
        self.assertEqual(zorv.wait(DEADLINE), 0)
        self.assertTrue(shown.decode().endswith(PROMPT_END + "y\n"), shown.decode())
        self.assertFalse(os.path.exists(os.path.dirname(target)))


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class LocaleTest(DriveTest):
    @classmethod
    def setUpClass(cls):
        # A Shift-JIS locale built for the test, when the system has the
        # sources (Debian package locales); nothing is installed system-wide.
        cls.locales = tempfile.mkdtemp(prefix="zorv-locale-")
        subprocess.run(["localedef", "-i", "ja_JP", "-f", "SHIFT_JIS", "--no-warnings=ascii",
                        os.path.join(cls.locales, "ja_JP.SJIS")], capture_output=True)
        check = subprocess.run(["locale", "charmap"], capture_output=True, text=True,
                               env=zorv_env(LOCPATH=cls.locales, LC_ALL="ja_JP.SJIS"))
        cls.have_sjis = check.stdout.strip() == "SHIFT_JIS"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales)

    def sjis_env(self):
        if not self.have_sjis:
            self.skipTest("no Shift-JIS locale can be built here")
        return {"LOCPATH": self.locales, "LC_ALL": "ja_JP.SJIS"}

    def test_messages_in_utf8_unless_the_locale_is_shift_jis(self):
        expected = "のすべてのファイルを削除していいですか(Y/N)\n"
        for env in [{"LC_ALL": "C.UTF-8"}, {"LC_ALL": "C"}, {"LC_ALL": "POSIX"}, {},
                    {"LC_ALL": "xx_NOWHERE.UTF-8"}]:
            with self.subTest(env=env):
                status, out, _ = self.run_zorv(["c:"], subprocess.DEVNULL, **env)
                self.assertEqual(status, 1)
                self.assertTrue(out.decode("utf-8").endswith(expected), out)
        if self.have_sjis:
            _, out, _ = self.run_zorv(["c:"], subprocess.DEVNULL, **self.sjis_env())
            self.assertTrue(out.endswith(expected.encode("cp932")), out)

    def test_usage_screen_converted_whole(self):
        _, _, utf8 = self.run_zorv([], subprocess.DEVNULL, LC_ALL="C.UTF-8")
        _, _, ascii_locale = self.run_zorv([], subprocess.DEVNULL, LC_ALL="C")
        self.assertEqual(utf8, ascii_locale)
        text = utf8.decode("utf-8")
        self.assertIn("\n      　省略時は ﾉｰﾏﾙｱﾄﾘﾋﾞｭｰﾄ 以外の ﾌｧｲﾙ を見つけた時に以下の", text)
        self.assertIn("\n    zorv /m /r c:\\tmp d:\\test", text)

    def test_shift_jis_names_keep_their_second_bytes(self):
        # In a Shift-JIS locale the name bytes are characters: ツ (83h 63h)
        # is not イ (83h 43h) in any case, and 表 (95h 5Ch) does not end in
        # a backslash. (name given, its neighbour, whether the name exists)
        env = self.sjis_env()
        for named, neighbour, exists in [(b"\x83\x63", b"\x83\x43", True),
                                         (b"\x83\x63", b"\x83\x43", False),
                                         (b"\x95\x5c", b"\x95", True)]:
            with self.subTest(named=named, exists=exists):
                if exists:
                    target = self.make_file(named + b"/f")
                other = self.make_file(neighbour + b"/f")
                status, _, _ = self.run_zorv([b"c:\\" + named], subprocess.DEVNULL, **env)
                self.assertEqual(status, 0 if exists else 1)
                if exists:
                    self.assertFalse(os.path.exists(os.path.dirname(target)))
                self.assertTrue(os.path.exists(other))
                shutil.rmtree(os.path.dirname(other))


if __name__ == "__main__":
    unittest.main()

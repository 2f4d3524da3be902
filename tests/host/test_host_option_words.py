"""Words that begin with "/" on the host: an option is exactly "/" and one
character; a longer word is a Linux path, refused with the usage screen.
--help and --version act wherever they stand, the first of them, and
delete nothing."""

import os
import subprocess
import unittest

from host_fixture import (ZORV, DriveTestCase, shift_jis_locale, tree_state, write_file,
                          zorv_env)


def path_hint(word):
    """The line after a refused word that names a directory: how to name it."""
    if not os.path.isdir(word) or os.path.realpath(word) == "/":
        return ""
    parent, name = os.path.split(word.rstrip("/"))
    if os.path.realpath(parent) == "/":
        return ("zorv: " + word + " の中身は、そのディレクトリをドライブにすると削除できます "
                "(ディレクトリそのものは残ります): ZORV_DRIVE_D=" + word + " zorv d:\n")
    return ("zorv: " + word + " は、親ディレクトリをドライブにして指定します: ZORV_DRIVE_D="
            + os.path.realpath(parent) + " zorv d:/" + name + "\n")


class OptionWordTest(DriveTestCase):
    def run_with_stderr(self, args, **settings):
        done = subprocess.run([ZORV, *args], capture_output=True, cwd=self.c,
                              env=zorv_env(**settings), timeout=60)
        return done.returncode, done.stdout, done.stderr

    def test_a_longer_word_is_refused_and_deletes_nothing(self):
        usage = self.run_with_stderr([])[2]
        self.assertIn("(使用方法)".encode(), usage)
        # (arguments, exit status, usage screen shown, the word its line names)
        cases = [
            (["/mnt/x", "c:/t"], 1, True, "/mnt/x"),
            (["/mnt", "c:/t"], 1, True, "/mnt"),
            (["/srv", "c:/t"], 1, True, "/srv"),
            (["/root", "c:/t"], 1, True, "/root"),
            (["/mq", "c:/t"], 1, True, "/mq"),
            (["/m", "c:/t", "/mnt/backup"], 1, True, "/mnt/backup"),
            (["/x", "c:/t"], 1, True, "/x"),  # an unknown option is refused
            (["/", "c:/t"], 1, True, "/"),
            (["/x", "/srv", "c:/t"], 1, True, "/x"),  # the first one
        ]
        write_file(self.at_c("t", "ro.txt"), mode=0o444)
        write_file(self.at_c("t", ".hidden"))
        before = tree_state(self.c)
        for args, status, shown, word in cases:
            with self.subTest(args=args):
                got = self.run_with_stderr(args)
                named = ("zorv: " + word + ": 知らないオプションです (オプションは /m、/s、/r)\n"
                         + path_hint(word))
                self.assertEqual(got, (status, b"", usage + named.encode() if shown else b""))
                self.assertEqual(tree_state(self.c), before)
        self.assertEqual(self.run_with_stderr(["/m", "c:/t"]), (0, b"", b""))
        self.assertEqual(os.listdir(self.c), [])

    def test_help_and_version_act_wherever_they_stand(self):
        version = b"zorv 1.0\nMIT License  Copyright (c) 2026 the zorv authors\n"
        locales = [({}, "utf-8")]
        sjis, _ = shift_jis_locale()
        if sjis is not None:
            locales.append((sjis, "shift_jis"))
        # (arguments, what standard output holds)
        cases = [
            (["--help"], "help"),
            (["c:/t", "--help"], "help"),
            (["/m", "--help", "c:/t"], "help"),
            (["--help", "--version"], "help"),
            (["/mnt", "--help"], "help"),
            (["--version"], "version"),
            (["/m", "c:/t", "--version"], "version"),
            (["--version", "--help"], "version"),
        ]
        write_file(self.at_c("t", "ro.txt"), mode=0o444)
        write_file(self.at_c("t", "f.txt"))
        before = tree_state(self.c)
        for settings, charset in locales:
            usage = self.run_with_stderr([], **settings)[2]
            # The screen in the locale's character set, its drive line last.
            self.assertIn("(使用方法)".encode(charset), usage)
            self.assertTrue(usage.endswith("で割り当てます\n".encode(charset)), usage[-40:])
            for args, shown in cases:
                with self.subTest(args=args, charset=charset):
                    got = self.run_with_stderr(args, **settings)
                    self.assertEqual(got, (0, usage if shown == "help" else version, b""))
                    self.assertEqual(tree_state(self.c), before)
        # Only the exact words: anything else is a word without a drive.
        for word in ["--hel", "--Help", "--version=1", "-help"]:
            with self.subTest(word=word):
                status, out, _ = self.run_with_stderr([word, "c:/t"])
                self.assertEqual(status, 1)
                self.assertNotIn(b"zorv 1.0", out)
                self.assertEqual(tree_state(self.c), before)


if __name__ == "__main__":
    unittest.main()

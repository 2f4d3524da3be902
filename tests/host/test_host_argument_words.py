"""Directory words on the host: each word the shell hands zorv is one
directory, whatever blanks, commas and semicolons it holds; an empty or
blank word is refused like a word without a drive. After such a refusal
(and after a refused absolute path) one line on standard error says how to
name the directory, with a command that names it when pasted into bash."""

import os
import shutil
import subprocess
import tempfile
import unittest

from host_fixture import (ZORV, DriveTestCase, shift_jis_locale, tree_state, write_file,
                          zorv_env)

DRIVE_NAME_INVALID = "\nドライブ名の指定が不正です\n"
UNKNOWN_OPTION = ": 知らないオプションです (オプションは /m、/s、/r)\n"
RM_OPTION = (" は rm のオプションです。zorv はいつも指定のディレクトリを下まで全て削除します"
             " (問い合わせずに削除するのは /m)\n")
# Directories below C:, each holding one file; the words name some of them.
NAMES = ["my dir", "my", "dir", "a,b", "a", "b", "c;d", "c", "d", " ", "s;\x01", "it's"]


class ArgumentWordTest(DriveTestCase):
    def fill(self):
        for name in NAMES:
            write_file(self.at_c(name, "f.txt"))

    def test_each_word_is_one_directory(self):
        everything = set(NAMES)
        # (words after /m, exit status, standard output, the names that go)
        cases = [
            (["c:/my dir"], 0, "", {"my dir"}),
            (["c:/a,b"], 0, "", {"a,b"}),
            (["c:/c;d"], 0, "", {"c;d"}),
            (["c:/ "], 0, "", {" "}),
            (["c:/it's"], 0, "", {"it's"}),
            # ";" and 01h are in a word: the list is joined with another byte.
            (["c:/s;\x01", "c:/a"], 0, "", {"s;\x01", "a"}),
            (["c:/my dir", "c:\\a,b", "c:/c;d"], 0, "", {"my dir", "a,b", "c;d"}),
            # Once two directories, now one that is not there: nothing goes.
            (["c:/a,c:/b"], 1, "", set()),
            (["c:/a;c:/b"], 1, "", set()),
            (["c:/a c:/b"], 1, "", set()),
            (["c:/a "], 1, "", set()),
            # A word that names no directory refuses every word.
            (["c:/a", ""], 1, DRIVE_NAME_INVALID, set()),
            (["", "c:/a"], 1, DRIVE_NAME_INVALID, set()),
            (["c:/a", " "], 1, DRIVE_NAME_INVALID, set()),
            (["c:/a", ","], 1, DRIVE_NAME_INVALID, set()),
            ([";"], 1, DRIVE_NAME_INVALID, set()),
            (["c:/a", "c:/b", "-rf"], 1, DRIVE_NAME_INVALID, set()),
        ]
        for words, status, out, gone in cases:
            with self.subTest(words=words):
                self.fill()
                got = self.run_zorv(["/m", *words])
                self.assertEqual(got, (status, out))
                left = {os.fsdecode(name) for name in os.listdir(self.c)}
                self.assertEqual(left, everything - gone)
        self.assertOutsideIntact()


def pasted_command(line):
    """The command a hint line ends with."""
    at = line.find("ZORV_DRIVE_D=")
    if at < 0:
        at = line.rindex(": zorv ") + 2
    return line[at:]


class HintTest(DriveTestCase):
    def last_line(self, args, **drives):
        status, out, err = self.run_zorv_err(args, drives=drives)
        self.assertEqual(status, 1)
        return out, err.splitlines()[-1]

    def paste(self, command, answer=b""):
        """Runs `command` through bash in C:, as a user pasting it would,
        with the zorv under test first on PATH."""
        bin_dir = tempfile.mkdtemp(prefix="zorv-bin-")
        self.addCleanup(shutil.rmtree, bin_dir)
        os.symlink(os.path.abspath(ZORV), os.path.join(bin_dir, "zorv"))
        env = zorv_env()
        env["PATH"] = bin_dir + ":" + env["PATH"]
        done = subprocess.run(["bash", "-c", command], cwd=self.c, env=env, input=answer,
                              capture_output=True, timeout=60)
        return done.returncode

    def test_a_word_without_a_drive_is_told_how_to_name_it(self):
        c = os.path.realpath(self.c)
        root = os.path.dirname(c)
        at_c = "ディレクトリはドライブ名から指定します (C: は %s です): " % c
        # (words, the hint line, the directory below the test's root that
        # the pasted command deletes)
        cases = [
            (["node_modules"], at_c + "zorv c:/node_modules", "c/node_modules"),
            (["./x"], at_c + "zorv c:/x", "c/x"),
            (["my dir/"], at_c + "zorv 'c:/my dir'", "c/my dir"),
            (["a,b;c"], at_c + "zorv 'c:/a,b;c'", "c/a,b;c"),
            (["it's"], at_c + "zorv 'c:/it'\\''s'", "c/it's"),
            ([" "], at_c + "zorv 'c:/ '", "c/ "),
            (["-x", "c:/t"], at_c + "zorv c:/-x", "c/-x"),
            (["../up"], "%s/../up は、親ディレクトリをドライブにして指定します: "
                        "ZORV_DRIVE_D=%s zorv d:/up" % (c, root), "up"),
        ]
        for words, hint, goes in cases:
            with self.subTest(words=words):
                for name in ["node_modules", "x", "my dir", "a,b;c", "it's", " ", "-x", "t"]:
                    write_file(self.at_c(name, "f.txt"))
                write_file(os.path.join(root, "up", "f.txt"))
                before = tree_state(root)
                out, line = self.last_line(words)
                self.assertEqual((out, line), (DRIVE_NAME_INVALID, "zorv: " + hint))
                self.assertEqual(tree_state(root), before)
                self.assertEqual(self.paste(pasted_command(line)), 0)
                self.assertFalse(os.path.lexists(os.path.join(root, goes)))
                # Only that directory went.
                for path in before:
                    path = os.fsdecode(path)
                    if path != goes and not path.startswith(goes + "/"):
                        self.assertTrue(os.path.lexists(os.path.join(root, path)), path)

    def test_the_line_in_a_shift_jis_locale(self):
        # The text in the locale's character set, the paths as their bytes.
        sjis, why = shift_jis_locale()
        if sjis is None:
            self.skipTest(why)
        c = os.path.realpath(self.c)
        done = subprocess.run([ZORV, "-rf", "my dir"], capture_output=True, cwd=self.c,
                              env=zorv_env(**sjis), timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.splitlines()[-1], ("zorv: -rf" + RM_OPTION[:-1]).encode("cp932"))
        done = subprocess.run([ZORV, "my dir"], capture_output=True, cwd=self.c,
                              env=zorv_env(**sjis), timeout=60)
        self.assertEqual(done.stderr.splitlines()[-1],
                         ("zorv: ディレクトリはドライブ名から指定します (C: は ").encode("cp932")
                         + os.fsencode(c) + " です): zorv 'c:/my dir'".encode("cp932"))

    def test_words_no_command_names_exactly(self):
        c = os.path.realpath(self.c)
        tail = "ディレクトリはドライブ名から指定します (C: は %s です)" % c
        cases = [
            ([""], "zorv: 空の引数はディレクトリを指定しません。" + tail),
            (["a\\b"], "zorv: a\\b: " + tail),  # zorv reads the backslash as a separator
            (["."], "zorv: .: " + tail),
        ]
        for words, hint in cases:
            with self.subTest(words=words):
                self.assertEqual(self.last_line(words), (DRIVE_NAME_INVALID, hint))

    def test_rm_options_are_told_what_zorv_does(self):
        write_file(self.at_c("t", "f.txt"))
        before = tree_state(self.c)
        for words in [["-rf", "c:/t"], ["-r", "c:/t"], ["-f", "c:/t"], ["c:/t", "-fR"],
                      ["--recursive", "c:/t"]]:
            with self.subTest(words=words):
                rm = words[0] if words[0].startswith("-") else words[1]
                self.assertEqual(self.last_line(words),
                                 (DRIVE_NAME_INVALID, "zorv: " + rm + RM_OPTION[:-1]))
                self.assertEqual(tree_state(self.c), before)

    def test_an_absolute_path_is_told_to_map_a_drive(self):
        root = os.path.realpath(self.root)
        write_file(os.path.join(root, "with blank", "x", "f.txt"))
        write_file(os.path.join(root, "with blank", "y", "f.txt"))
        write_file(self.at_c("t", "f.txt"))
        path = os.path.join(root, "with blank", "x")
        out_of_c = ("zorv: %s は、親ディレクトリをドライブにして指定します: "
                    "ZORV_DRIVE_D='%s/with blank' zorv d:/x" % (path, root))
        status, out, err = self.run_zorv_err([path + "/", "c:/t"])
        self.assertEqual((status, out), (1, ""))
        lines = err.splitlines()
        self.assertEqual(lines[-2:], ["zorv: " + path + "/" + UNKNOWN_OPTION[:-1], out_of_c])
        self.assertEqual(self.paste(pasted_command(lines[-1])), 0)
        self.assertEqual(sorted(os.listdir(os.path.join(root, "with blank"))), ["y"])
        self.assertTrue(os.path.exists(self.at_c("t", "f.txt")))
        # A directory right below "/": a drive is never "/", so the drive is
        # the directory itself, emptied and kept.
        _, _, err = self.run_zorv_err(["/tmp", "c:/t"])
        self.assertEqual(err.splitlines()[-1],
                         "zorv: /tmp の中身は、そのディレクトリをドライブにすると削除できます "
                         "(ディレクトリそのものは残ります): ZORV_DRIVE_D=/tmp zorv d:")
        # A path that names no directory is more likely a mistyped option.
        for word in ["/mq", "/", "//", os.path.join(root, "none")]:
            with self.subTest(word=word):
                _, _, err = self.run_zorv_err([word, "c:/t"])
                self.assertTrue(err.endswith(UNKNOWN_OPTION), err[-200:])

    def test_c_mapped_elsewhere_maps_the_start_directory(self):
        # c:/x would name C:'s x, not the one where zorv started.
        c = os.path.realpath(self.c)
        write_file(self.at_c("x", "f.txt"))
        write_file(os.path.join(self.root, "other", "x", "f.txt"))
        out, line = self.last_line(["x"], C=os.path.join(self.root, "other"))
        self.assertEqual(line, "zorv: %s/x は、親ディレクトリをドライブにして指定します: "
                               "ZORV_DRIVE_D=%s zorv d:/x" % (c, c))
        self.assertEqual(self.paste(pasted_command(line)), 0)
        self.assertFalse(os.path.exists(self.at_c("x")))
        self.assertTrue(os.path.exists(os.path.join(self.root, "other", "x", "f.txt")))


if __name__ == "__main__":
    unittest.main()

"""Whole trees on the host: every kind of entry goes, links are removed and
never followed, the options keep what they say, odd names are names."""

import os
import socket
import stat
import subprocess
import unittest

from host_fixture import DELETE_FAILED, DriveTestCase, remove_tree, tree_state, write_file


class MixedTreeTest(DriveTestCase):
    def build_mixed_tree(self):
        top = self.at_c("tree")
        write_file(os.path.join(top, b"plain.txt"))
        write_file(os.path.join(top, b"ro.txt"), mode=0o444)
        write_file(os.path.join(top, b".profile"))
        # A .git-like dot directory, read-only objects inside, must be walked.
        write_file(os.path.join(top, b".git", b"objects", b"ab", b"cdef"), mode=0o444)
        write_file(os.path.join(top, b".git", b"HEAD"))
        os.mkfifo(os.path.join(top, b"fifo"))
        with socket.socket(socket.AF_UNIX) as sock:
            sock.bind(os.path.join(top, b"sock"))
        outside = os.fsencode(self.outside)
        os.symlink(os.path.join(outside, b"file.txt"), os.path.join(top, b"to-file"))
        os.symlink(os.path.join(outside, b"dir"), os.path.join(top, b"to-dir"))
        # Hidden links are protected entries: the attribute change they get
        # must not reach the read-only target.
        os.symlink(os.path.join(outside, b"file.txt"), os.path.join(top, b".hidden-link"))
        os.mkdir(os.path.join(top, b"sub"))
        os.symlink(os.path.join(outside, b"dir"), os.path.join(top, b"sub", b".hidden-dir-link"))
        os.chmod(os.path.join(top, b"sub"), 0o555)
        os.symlink(b"nowhere", os.path.join(top, b"dangling"))
        os.symlink(b"..", os.path.join(top, b"up"))

    def test_everything_below_goes_and_the_outside_stays(self):
        self.build_mixed_tree()
        status, out = self.run_zorv(["/m", "c:\\tree"])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(os.listdir(self.c), [])
        self.assertOutsideIntact()

    def test_prompted_answers_keep_links_targets(self):
        # Without /m the hidden link is asked about; M deletes the rest. The
        # walk takes typed-ahead keys too, so there are keys to spare.
        self.build_mixed_tree()
        status, _ = self.run_zorv(["c:\\tree"], stdin=b"m" * 64)
        self.assertEqual(status, 0)
        self.assertEqual(os.listdir(self.c), [])
        self.assertOutsideIntact()


class OptionsTest(DriveTestCase):
    def test_options_keep_what_they_say(self):
        files = {"T/f", "T/sub/g", "T/sub/deeper/h", "T/.dot/i"}
        dirs = {"T", "T/sub", "T/sub/deeper", "T/.dot"}
        cases = [
            # options, status, what stays
            ([], 0, set()),
            # The listed directory holds the subdirectories /s keeps: it
            # stays only by the user's choice.
            (["/s"], 0, dirs),
            (["/r"], 0, {"T"}),
            (["/s", "/r"], 0, dirs),
            (["/S", "/R", "/M"], 0, dirs),
        ]
        for options, status, kept in cases:
            with self.subTest(options=options):
                for name in files:
                    write_file(self.at_c(name), mode=0o444)
                got_status, out = self.run_zorv(options + ["/m", "c:\\t"])
                self.assertEqual((got_status, out), (status, ""))
                self.assertEqual(set(os.fsdecode(k) for k in tree_state(self.c)),
                                 {os.path.join(*k.split("/")) for k in kept})
                subprocess.run(["rm", "-rf", self.at_c("T")], check=True)


class OddNamesTest(DriveTestCase):
    NAMES = [b"with blank", b" leading blank", b"trailing blank ", b"new\nline", b"tab\tname",
             b"\xff\xfe not utf-8", b"-rf", b"--", b"*", b"?", b"*.*", b"a*b?c", b"[x]",
             "\u8868".encode("utf-8"), b"semi;colon", b"com,ma", b"~", b"$HOME"]

    def test_odd_names_are_deleted_like_any_other(self):
        top = self.at_c("odd")
        for name in self.NAMES:
            write_file(os.path.join(top, name))
            write_file(os.path.join(top, b"dir " + name, name))
        status, out = self.run_zorv(["/m", "c:\\odd"])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(os.listdir(self.c), [])

    def test_a_name_with_a_backslash_is_left_and_nothing_else_is_hit(self):
        # "a\b" read as a path would name a\b below a: neither may suffer.
        top = self.at_c("bs")
        write_file(os.path.join(top, b"a\\b"), b"kept")
        write_file(os.path.join(top, b"a", b"b"), b"inner")
        write_file(os.path.join(self.c.encode(), b"other", b"b"), b"other")
        # It stays though the user did not keep it: a failure, said once.
        status, out, err = self.run_zorv_err(["/m", "/r", "c:\\bs"])
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err.count("\n"), 1, err)
        self.assertTrue(err.startswith("zorv: c:\\bs: ") and err.endswith("\n"), err)
        self.assertEqual(sorted(tree_state(self.c)), [b"bs", b"bs/a\\b", b"other", b"other/b"])


class DotNamesTest(DriveTestCase):
    def test_dot_names_are_ordinary_directories_on_the_host(self):
        # DOS would read "..." as a climb; on the host it is a name, and the
        # walk must stay inside it rather than leave through it.
        for name in ["...", "....", ".X", "..x", "x.."]:
            write_file(self.at_c("t", name, "f"))
            write_file(self.at_c("t", name, name, "g"))
        write_file(self.at_c("keep", "k"))
        status, out = self.run_zorv(["/m", "c:\\t"])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(sorted(tree_state(self.c)), [b"keep", b"keep/k"])
        self.assertOutsideIntact()


class CaseTwinsTest(DriveTestCase):
    def test_a_directory_holding_case_twins_is_emptied(self):
        for name in ["README", "readme", "ReadMe", "SUB/x", "sub/y", "Sub/z", "SUB/INNER/q",
                     "SUB/inner/r"]:
            write_file(self.at_c("twins", name))
        status, out = self.run_zorv(["/m", "c:\\twins"])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(os.listdir(self.c), [])

    def test_a_listed_name_matching_two_entries_is_not_found(self):
        # Spelt as neither twin is (or through a file): nothing goes.
        write_file(self.at_c("tmp", "a"))
        write_file(self.at_c("TMP", "b"))
        before = tree_state(self.c)
        for spelling in ["c:\\Tmp", "c:\\tMP", "c:/Tmp/a", "c:/tmp/a"]:
            with self.subTest(spelling=spelling):
                status, _ = self.run_zorv(["/m", spelling])
                self.assertEqual(status, 1)
                self.assertEqual(tree_state(self.c), before)

    def test_a_name_spelt_as_one_twin_is_that_twin(self):
        # (typed, what stays): the twin typed goes, the other is untouched.
        for spelling, kept in [("c:\\tmp", [b"TMP", b"TMP/b"]), ("c:\\TMP", [b"tmp", b"tmp/a"])]:
            with self.subTest(spelling=spelling):
                write_file(self.at_c("tmp", "a"))
                write_file(self.at_c("TMP", "b"))
                status, out = self.run_zorv(["/m", spelling])
                self.assertEqual((status, out), (0, ""))
                self.assertEqual(sorted(tree_state(self.c)), kept)
                remove_tree(self.at_c(kept[0].decode()))

    def test_a_listed_name_matching_one_entry_in_another_case_is_found(self):
        write_file(self.at_c("Data", "Inner", "f"))
        status, out = self.run_zorv(["/m", "c:\\data\\inner"])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(sorted(tree_state(self.c)), [b"Data"])


class UndeletableFileTest(DriveTestCase):
    def test_an_immutable_file_is_reported_and_the_walk_goes_on(self):
        locked = self.at_c("tmp", "sub", "locked")
        write_file(locked)
        for name in ["a", "sub/b", "sub/c", "z/d"]:
            write_file(self.at_c("tmp", name))
        done = subprocess.run(["chattr", "+i", locked], capture_output=True)
        if done.returncode != 0:
            self.skipTest("chattr +i is not supported here: "
                          + done.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["chattr", "-i", locked], check=False)
        status, out = self.run_zorv(["/m", "c:\\tmp"])
        self.assertEqual(status, 1)
        self.assertEqual(out, "\nc:\\tmp\\sub\\locked" + DELETE_FAILED + "\n")
        self.assertEqual(sorted(tree_state(self.c)), [b"tmp", b"tmp/sub", b"tmp/sub/locked"])
        self.assertTrue(stat.S_ISREG(os.lstat(locked).st_mode))


if __name__ == "__main__":
    unittest.main()

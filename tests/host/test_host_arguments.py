"""Directory arguments on the host: every one counts, a bad one anywhere
refuses the whole list, and a wildcard never names a directory."""

import os
import unittest

from host_fixture import DriveTestCase, tree_state, write_file

# What a pipe gets: no bell, and the output ends with a newline.
DRIVE_NAME_INVALID = "\nドライブ名の指定が不正です\n"
FILE_NAME_INVALID = "\nファイル名の指定が不正です\n"


class ArgumentListTest(DriveTestCase):
    def make_dirs(self, count):
        """Creates C:\\D0 ... each holding one file; returns their arguments."""
        for i in range(count):
            write_file(self.at_c(f"d{i}", "f.txt"))
        return [f"c:\\d{i}" for i in range(count)]

    def test_twenty_five_directories_all_go(self):
        args = self.make_dirs(25)
        write_file(self.at_c("keep", "k.txt"))
        status, out = self.run_zorv(["/m", *args])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(os.listdir(self.c), ["keep"])

    def test_thousands_of_directories_all_go(self):
        args = [f"c:/e{i}" for i in range(1000)]
        for arg in args:
            os.mkdir(self.at_c(arg[3:]))
        status, out = self.run_zorv(["/m", *args])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(os.listdir(self.c), [])

    def test_bad_token_anywhere_refuses_the_list(self):
        cases = [
            # the 25th argument has no colon; one past it
            (lambda a: a[:24] + ["d24"], DRIVE_NAME_INVALID),
            (lambda a: a[:24] + ["d24", "c:\\d24"], DRIVE_NAME_INVALID),
            # a list inside one argument is one directory, which is not there
            (lambda a: [",".join(a[:24]) + ",d24"], ""),
        ]
        for make_args, message in cases:
            args = make_args(self.make_dirs(25))
            with self.subTest(args=args[-1]):
                before = tree_state(self.c)
                status, out = self.run_zorv(["/m", *args])
                self.assertEqual((status, out), (1, message))
                self.assertEqual(tree_state(self.c), before)

    def test_wildcard_refuses_the_list(self):
        write_file(self.at_c("t", "sub", "f.txt"))
        write_file(self.at_c("t", "a.txt"))
        for arg in ["c:\\*", "c:\\*.*", "c:/t/s*", "c:\\t\\su?", "c:?"]:
            with self.subTest(arg=arg):
                before = tree_state(self.c)
                status, out = self.run_zorv(["/m", "c:\\t\\sub", arg])
                self.assertEqual((status, out), (1, FILE_NAME_INVALID))
                self.assertEqual(tree_state(self.c), before)
        self.assertOutsideIntact()


if __name__ == "__main__":
    unittest.main()

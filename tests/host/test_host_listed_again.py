"""A listed directory that the run itself removed before its turn (named
twice, spelt another way, reached through another drive or inside an
earlier listed directory) is gone, not a failure; one that was never there
still is."""

import os
import unittest

from host_fixture import DriveTestCase, ZORV, write_file


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class ListedAgainTest(DriveTestCase):
    def fill(self):
        write_file(self.at_c("t", "a.txt"))
        write_file(self.at_c("t", "sub", "b.txt"))
        write_file(self.at_c("u", "c.txt"))

    def test_removed_earlier_in_the_run(self):
        cases = [
            ["/m", "c:/t", "c:/t", "c:/u"],
            ["/m", "c:/t", "c:\\T\\.", "c:/u"],
            ["/m", "c:/t", "c:/t/sub", "c:/u"],
            ["/m", "c:/t", "d:/t", "c:/u"],
            ["/m", "/r", "c:/t", "c:/t/sub", "c:/u"],
        ]
        for args in cases:
            with self.subTest(args=args):
                self.fill()
                # D: is C:'s directory by another drive letter.
                status, out, err = self.run_zorv_err(args, drives={"D": self.c})
                self.assertEqual((status, out, err), (0, "", ""))
                kept = ["t", "u"] if "/r" in args else []
                self.assertEqual(sorted(os.listdir(self.c)), kept)
                for name in kept:
                    self.assertEqual(os.listdir(os.path.join(self.c, name)), [])
                for name in kept:
                    os.rmdir(os.path.join(self.c, name))
        self.assertOutsideIntact()

    def test_never_there_is_still_a_failure(self):
        # Nor is a path through a link a directory that went: not found.
        self.fill()
        os.symlink(self.at_c("u"), self.at_c("link"))
        write_file(self.at_c("afile"))
        for missing in ["c:/t/none", "c:/link", "c:/afile/x", "c:/link/c.txt"]:
            with self.subTest(missing=missing):
                status, out, err = self.run_zorv_err(["/m", "/r", "c:/t", missing])
                self.assertEqual(status, 1)
                self.assertEqual(out, "")
                self.assertIn("zorv: " + missing + ": ディレクトリが見つかりません", err)
        self.assertEqual(sorted(os.listdir(self.c)), ["afile", "link", "t", "u"])
        self.assertEqual(os.listdir(self.at_c("u")), [b"c.txt"])



@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class PointsTheWayTest(DriveTestCase):
    def test_usage_screen_says_what_c_is(self):
        # A refused word's own line comes after the drives' line.
        for args in [[], ["/x", "c:/t"], ["/srv/old"]]:
            with self.subTest(args=args):
                status, out, err = self.run_zorv_err(args)
                self.assertEqual(out, "")
                self.assertIn("(使用方法)", err)
                named = ("zorv: " + args[0] + ": 知らないオプションです (オプションは /m、/s、/r)\n"
                         if args else "")
                self.assertTrue(err.endswith(
                    "\nzorv: C: は zorv を起動したディレクトリです。ほかのドライブ X: は環境変数 "
                    "ZORV_DRIVE_X=<ディレクトリ> で割り当てます\n" + named), err[-200:])

    def test_not_found_names_the_drive_directory(self):
        status, out, err = self.run_zorv_err(["/m", "c:/srv/old"])
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, "zorv: c:/srv/old: ディレクトリが見つかりません: "
                              "No such file or directory (C: は %s です)\n"
                         % os.path.realpath(self.c))


if __name__ == "__main__":
    unittest.main()

"""Drive letters and paths on the host: the mapping, the root as a boundary,
every spelling of a root guarded by the drive question."""

import os
import tempfile
import unittest

from host_fixture import (ABORTED, DriveTestCase, drive_question, remove_tree, tree_state,
                          write_file)


class DriveRootTest(DriveTestCase):
    def setUp(self):
        super().setUp()
        write_file(self.at_c("tmp", "a"))
        write_file(self.at_c("top.txt"))
        self.before = tree_state(self.c)

    def test_refused_drive_question_deletes_nothing(self):
        spellings = ["c:", "c:\\", "c:/", "c:.", "c:\\.", "c:\\tmp\\..", "c:/tmp/../.", "c://"]
        for spelling in spellings:
            for stdin in [b"n", b"", b"\n", b"\r\nn"]:
                with self.subTest(spelling=spelling, stdin=stdin):
                    status, out = self.run_zorv(["/m", spelling], stdin=stdin)
                    # The end of input is nobody's answer: no abort notice,
                    # and a failure. A line end from a pipe answers nothing.
                    answered = stdin.strip() != b""
                    self.assertEqual(status, 0 if answered else 1)
                    self.assertIn("ドライブ ", out)
                    self.assertEqual(out.endswith(ABORTED + "\n"), answered, out)
                    self.assertEqual(tree_state(self.c), self.before)

    def test_confirmed_root_is_emptied_but_stays(self):
        for spelling in ["c:", "c:\\tmp\\.."]:
            with self.subTest(spelling=spelling):
                write_file(self.at_c("tmp", "a"))
                status, out = self.run_zorv(["/m", spelling], stdin=b"y")
                self.assertEqual(status, 0)
                self.assertEqual(out, drive_question(spelling) + "y\n")
                self.assertTrue(os.path.isdir(self.c))
                self.assertEqual(os.listdir(self.c), [])

    def test_a_root_listed_twice_is_searched_afresh(self):
        # What the first pass kept, the second lists and asks about again.
        write_file(self.at_c("ro.txt"), mode=0o444)
        status, out = self.run_zorv(["c:\\", "c:\\"], stdin=b"yynn")
        self.assertEqual(status, 0, out)
        self.assertEqual(out.count("c:\\ro.txt は ReadOnly 属性"), 2, out)
        self.assertEqual(sorted(tree_state(self.c)), [b"ro.txt"])

    def test_climbing_above_the_root_finds_nothing(self):
        # The sibling of C:'s folder is outside every drive.
        for spelling in ["c:\\..\\outside", "c:\\tmp\\..\\..\\outside", "c:/../outside/dir",
                         "c:..\\outside"]:
            with self.subTest(spelling=spelling):
                status, _ = self.run_zorv(["/m", spelling])
                self.assertEqual(status, 1)
                self.assertOutsideIntact()
                self.assertEqual(tree_state(self.c), self.before)

    def test_dot_components_resolve_by_name(self):
        status, out = self.run_zorv(["/m", "c:\\tmp\\.\\..\\tmp"])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(sorted(tree_state(self.c)), [b"top.txt"])

    def test_dot_dot_climbs_by_name_and_never_above_a_root(self):
        # ".." takes the name before it away, whatever that name is on the
        # disk (missing, a link to outside), and never leaves a drive's
        # root, C:'s or that of D:, mapped to C:\\DD: (typed, status).
        os.symlink(os.path.join(self.outside, "dir"), self.at_c("link"))
        write_file(self.at_c("dd", "inner", "f"))
        drive_d = os.fsdecode(self.at_c("dd"))
        stays = [b"dd", b"dd/inner", b"dd/inner/f", b"link", b"top.txt"]
        cases = [
            ("c:\\tmp\\sub\\..", 0),
            ("c:/tmp/sub/inner/../..", 0),
            ("c:\\none\\..\\tmp", 0),
            ("c:\\link\\..\\tmp", 0),
            ("c:\\tmp\\..\\..\\c\\tmp", 1),
            ("c:\\tmp\\sub\\..\\..\\..\\outside", 1),
            ("d:\\..\\tmp", 1),
            ("d:\\inner\\..\\..\\tmp", 1),
            ("d:..\\dd", 1),
        ]
        for typed, status in cases:
            with self.subTest(typed=typed):
                write_file(self.at_c("tmp", "sub", "inner", "f"))
                before = tree_state(self.c)
                got, out = self.run_zorv(["/m", typed], drives={"D": drive_d})
                self.assertEqual((got, out), (status, ""))
                if status == 0:
                    self.assertEqual(sorted(tree_state(self.c)), stays)
                else:
                    self.assertEqual(tree_state(self.c), before)
                self.assertOutsideIntact()
                write_file(self.at_c("tmp", "a"))


class DriveMappingTest(DriveTestCase):
    def setUp(self):
        super().setUp()
        self.d = tempfile.mkdtemp(prefix="zorv-drive-d-")
        self.addCleanup(remove_tree, self.d)
        write_file(os.path.join(self.d, "work", "f"))
        write_file(self.at_c("work", "f"))

    def test_a_mapped_letter_in_either_case_names_its_folder(self):
        for variable in ["D", "d"]:
            with self.subTest(variable=variable):
                write_file(os.path.join(self.d, "work", "f"))
                status, out = self.run_zorv(["/m", "d:\\work"], drives={variable: self.d})
                self.assertEqual((status, out), (0, ""))
                self.assertEqual(os.listdir(self.d), [])
                self.assertEqual(sorted(tree_state(self.c)), [b"work", b"work/f"])

    def test_c_can_be_mapped_away_from_the_working_directory(self):
        status, _ = self.run_zorv(["/m", "c:\\work"], drives={"C": self.d})
        self.assertEqual(status, 0)
        self.assertEqual(os.listdir(self.d), [])
        self.assertEqual(sorted(tree_state(self.c)), [b"work", b"work/f"])

    def test_an_unmapped_or_broken_letter_finds_nothing(self):
        cases = [({}, "q:\\work"), ({}, "d:\\work"), ({"D": ""}, "d:\\work"),
                 ({"D": os.path.join(self.d, "missing")}, "d:\\work"), ({}, "1:\\work")]
        for drives, spelling in cases:
            with self.subTest(drives=drives, spelling=spelling):
                status, _ = self.run_zorv(["/m", spelling], drives=drives)
                self.assertEqual(status, 1)
                self.assertEqual(sorted(tree_state(self.d)), [b"work", b"work/f"])
                self.assertEqual(sorted(tree_state(self.c)), [b"work", b"work/f"])

    def test_another_drive_mapped_inside_c_is_guarded_as_a_root(self):
        # C:\INNER is D:'s root: emptying it is emptying a drive.
        inner = os.path.join(self.c, "inner")
        write_file(os.path.join(inner, "f"))
        status, out = self.run_zorv(["/m", "c:\\inner"], stdin=b"n", drives={"D": inner})
        self.assertEqual(status, 0)
        self.assertTrue(out.endswith(ABORTED + "\n"), out)
        self.assertEqual(os.listdir(inner), ["f"])
        status, _ = self.run_zorv(["/m", "c:\\inner"], stdin=b"y", drives={"D": inner})
        self.assertEqual(os.listdir(inner), [])

    def test_a_drive_mapped_below_a_named_directory_is_not_entered(self):
        # D:'s root lies inside C:\T: the walk of C:\T or of C: must not empty
        # a drive that nobody answered the drive question for.
        inner = os.path.join(self.c, "t", "inner")
        stays = [b"t", b"t/inner", b"t/inner/f"]
        for args, stdin, question, kept in [
                (["/m", "c:\\t"], b"", "", [b"work", b"work/f"]),
                (["/m", "c:"], b"y", drive_question("c:") + "y\n", [])]:
            with self.subTest(args=args):
                write_file(os.path.join(inner, "f"), b"drive d")
                write_file(self.at_c("t", "other"))
                _, out = self.run_zorv(args, stdin=stdin, drives={"D": inner})
                self.assertEqual(out, question)
                self.assertEqual(sorted(tree_state(self.c)), stays + kept)

    def test_the_working_directory_is_never_removed(self):
        # Started in D:\WORK (C: mapped elsewhere, so it is no root): the
        # walk empties it, but it stays.
        work = os.path.join(self.d, "work")
        status, _ = self.run_zorv_in(work, ["/m", "d:\\work"], {"C": self.c, "D": self.d})
        self.assertEqual(status, 1)
        self.assertEqual(os.listdir(work), [])

    def run_zorv_in(self, cwd, args, drives):
        saved, self.c = self.c, cwd
        try:
            return self.run_zorv(args, drives=drives)
        finally:
            self.c = saved


class ListedFileTest(DriveTestCase):
    def test_a_listed_file_and_a_trailing_double_backslash_delete_nothing(self):
        write_file(self.at_c("a.txt"), mode=0o444)
        write_file(self.at_c("tmp", "b"))
        before = tree_state(self.c)
        for spelling in ["c:\\a.txt", "c:\\tmp\\\\", "c:\\\\"]:
            with self.subTest(spelling=spelling):
                status, _ = self.run_zorv(["/m", spelling])
                self.assertEqual(status, 1)
                self.assertEqual(tree_state(self.c), before)

    def test_a_listed_link_to_a_directory_is_not_followed(self):
        os.symlink(os.path.join(self.outside, "dir"), self.at_c("link"))
        status, _ = self.run_zorv(["/m", "c:\\link"])
        self.assertEqual(status, 1)
        self.assertOutsideIntact()
        self.assertTrue(os.path.islink(self.at_c("link")))


if __name__ == "__main__":
    unittest.main()

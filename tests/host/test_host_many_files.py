"""Directories of many files, whose unlinks zorv hands to threads while it
walks on: everything goes, and each file that stays is said once, in the
walk's order, before any question or later message, with the directories
that then stay not said again."""

import os
import subprocess
import unittest

from host_fixture import DELETE_FAILED, INODE_ORDER_FROM, write_file
from test_host_status import StatusTestCase, spare_id

MANY = 150  # more than two batches' worth
CANNOT_DELETE = ": ファイルを削除できません: "
READ_ONLY_QUESTION = " は ReadOnly 属性ですが削除しますか(Y/N/M/C)"


def failed_names(out):
    """The names of the files standard output says could not be deleted,
    below a directory typed with "/"."""
    lines = out.split("\n")
    return [line[:-len(DELETE_FAILED)].rsplit("/", 1)[1]
            for line in lines if line.endswith(DELETE_FAILED)]


def reported_names(err):
    """The names of the files standard error says could not be deleted,
    below a directory typed with "/"."""
    return [line.split(CANNOT_DELETE)[0].rsplit("/", 1)[1]
            for line in err.splitlines() if CANNOT_DELETE in line]


def make_immutable(path):
    return subprocess.run(["chattr", "+i", path], capture_output=True).returncode == 0


class ManyFilesTest(StatusTestCase):
    def fill(self, *parts, count=MANY, mode=None):
        for i in range(count):
            write_file(self.at_c(*parts, "f%d" % i), mode=mode)

    def test_everything_goes(self):
        self.fill("t", count=300)
        for d in range(3):
            self.fill("t", "d%d" % d, count=500)
        self.fill("t", "d1", "inner", count=200)
        # Read-only files, made normal in zorv's view only, go the same way.
        self.fill("t", "ro", count=200, mode=0o444)
        status, out, err = self.run_as(["/m", "c:/t"])
        self.assertEqual((status, out, err), (0, "", ""))
        self.assertFalse(os.path.lexists(self.at_c("t")))
        self.assertOutsideIntact()

    def test_each_file_that_stays_is_said_once_in_order(self):
        # (who runs zorv, which files stay, the system's words)
        uid = spare_id()
        cases = [(uid, None, "Permission denied"),
                 (None, ["f3", "f64", "f100", "f149"], "Operation not permitted")]
        for runner, held, reason in cases:
            with self.subTest(reason=reason):
                self.fill("t", "many")
                self.fill("t", "other")
                if runner is not None:
                    self.give_to(runner)
                    os.chmod(self.at_c("t", "many"), 0o555)
                    held = ["f%d" % i for i in range(MANY)]
                elif not all(make_immutable(self.at_c("t", "many", name)) for name in held):
                    self.skipTest("no immutable files here")
                # The walk takes the names in the order the system lists them.
                order = [os.fsdecode(name) for name in os.listdir(self.at_c("t", "many"))]
                status, out, err = self.run_as(["/m", "c:/t"], runner)
                self.assertEqual(status, 1)
                said = failed_names(out)
                self.assertEqual(said, [name for name in order if name in held])
                # Its reason on standard error, in the same order; nothing
                # else, not T\many or T that then stay.
                self.assertEqual(reported_names(err), said)
                self.assertEqual(err.count("\n"), len(held))
                self.assertIn(CANNOT_DELETE + reason + "\n", err)
                self.assertEqual(sorted(os.listdir(self.at_c("t"))), [b"many"])
                self.assertEqual(sorted(os.listdir(self.at_c("t", "many"))),
                                 sorted(os.fsencode(name) for name in held))
                for name in held:
                    subprocess.run(["chattr", "-i", self.at_c("t", "many", name)],
                                   capture_output=True)
                os.chmod(self.at_c("t", "many"), 0o755)
                subprocess.run(["rm", "-rf", self.at_c("t")], check=True)

    def test_a_question_comes_after_the_failures_before_it(self):
        # A file that stays is said before the question the walk comes to
        # next, whatever it is answered, or after it when it comes later.
        for answer, after, left in ((b"Y", "Y", [b"f5"]),
                                    (b"N", "N 削除しませんでした", [b"f5", b"ro"])):
            with self.subTest(answer=answer):
                self.fill("t", "many")
                write_file(self.at_c("t", "many", "ro"), mode=0o444)
                if not make_immutable(self.at_c("t", "many", "f5")):
                    self.skipTest("no immutable files here")
                order = os.listdir(self.at_c("t", "many"))
                status, out, _ = self.run_as(["c:/t"], stdin=answer)
                subprocess.run(["chattr", "-i", self.at_c("t", "many", "f5")],
                               capture_output=True)
                self.assertEqual(status, 1)
                failure = "\nc:/t/many/f5" + DELETE_FAILED
                question = "\nc:/t/many/ro" + READ_ONLY_QUESTION + after
                if order.index(b"f5") < order.index(b"ro"):
                    self.assertEqual(out, failure + question + "\n")
                else:
                    self.assertEqual(out, question + failure + "\n")
                self.assertEqual(sorted(os.listdir(self.at_c("t", "many"))), left)
                subprocess.run(["rm", "-rf", self.at_c("t")], check=True)

    def test_a_large_directory_is_walked_in_inode_order(self):
        # Every file of a directory zorv may not write to stays and is said:
        # the walk's order, below the bound the listing's, from it on the
        # inodes'. (how many files, whether in inode order)
        uid = spare_id()
        for count, by_inode in ((INODE_ORDER_FROM - 1, False), (INODE_ORDER_FROM, True)):
            with self.subTest(count=count):
                self.fill("t", "many", count=count)
                self.give_to(uid)
                os.chmod(self.at_c("t", "many"), 0o555)
                with os.scandir(self.at_c("t", "many")) as listing:
                    found = [(entry.inode(), os.fsdecode(entry.name)) for entry in listing]
                listed = [name for _, name in found]
                inodes = [name for _, name in sorted(found)]
                if listed == inodes:
                    self.skipTest("this file system lists in inode order")
                status, out, err = self.run_as(["/m", "c:/t"], uid)
                self.assertEqual(status, 1)
                said = failed_names(out)
                self.assertEqual(said, inodes if by_inode else listed)
                self.assertEqual(reported_names(err), said)
                os.chmod(self.at_c("t", "many"), 0o755)
                subprocess.run(["rm", "-rf", self.at_c("t")], check=True)

if __name__ == "__main__":
    unittest.main()

"""Tight limits: as few descriptors as rm -rf needs, and no statx."""

import os
import resource
import shutil
import subprocess
import tempfile
import unittest

from host_fixture import DEADLINE, DriveTestCase, ZORV, write_file, zorv_env

SHIM_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "shims", "no_statx.c")
TOO_MANY = "Too many open files"
MOUNTS_UNKNOWN = "マウントポイントを見分けられないため"


def build_shim(folder):
    """Compiles the statx-refusing preload library into `folder`."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        raise AssertionError("no C compiler for the preload shim: run tools/install-deps")
    library = os.path.join(folder, "no_statx.so")
    subprocess.run([compiler, "-shared", "-fPIC", "-o", library, SHIM_SOURCE, "-ldl"],
                   check=True)
    return library


def limited(count):
    """A preexec_fn that lowers the descriptor limit, soft and hard, to `count`."""
    return lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (count, count))


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class DescriptorLimitTest(DriveTestCase):
    def make_deep_tree(self, top="t"):
        # Thirty levels, a file at each: a walk that kept a descriptor per
        # level would need thirty.
        path = self.at_c(top)
        for _ in range(30):
            path = os.path.join(path, b"d")
            write_file(os.path.join(path, b"f"))
        return self.at_c(top)

    def rm_finishes(self, count):
        top = self.make_deep_tree("r")
        done = subprocess.run(["rm", "-rf", top], preexec_fn=limited(count),
                              capture_output=True, timeout=DEADLINE)
        gone = not os.path.lexists(top)
        shutil.rmtree(top, ignore_errors=True)
        return done.returncode == 0 and gone

    def test_finishes_wherever_rm_does(self):
        lowest = next((n for n in range(4, 40) if self.rm_finishes(n)), None)
        self.assertIsNotNone(lowest, "rm -rf never finished")
        # One descriptor more than rm at most, for the drive; each mapped
        # drive holds one more.
        mapped = tempfile.mkdtemp(prefix="zorv-limit-")
        self.addCleanup(shutil.rmtree, mapped)
        for count, drives in [(lowest + 1, {}), (lowest + 4, {"D": mapped, "E": mapped,
                                                              "F": mapped})]:
            with self.subTest(limit=count, drives=len(drives)):
                self.make_deep_tree()
                status, out, err = self.run_zorv_err(["/m", "c:/t"], drives=drives,
                                                     preexec_fn=limited(count))
                self.assertEqual((status, out, err), (0, "", ""))
                self.assertFalse(os.path.lexists(self.at_c("t")))
        self.assertOutsideIntact()

    def test_too_few_is_said_once(self):
        self.make_deep_tree()
        status, out, err = self.run_zorv_err(["/m", "c:/t"], preexec_fn=limited(5))
        self.assertEqual(status, 1)
        self.assertEqual(err.count(TOO_MANY), 1, err)
        self.assertTrue(os.path.isdir(self.at_c("t")))
        self.assertOutsideIntact()


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class WithoutStatxTest(DriveTestCase):
    @classmethod
    def setUpClass(cls):
        cls.shim_dir = tempfile.mkdtemp(prefix="zorv-shim-")
        cls.shim = build_shim(cls.shim_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shim_dir)

    def test_mount_ids_come_from_elsewhere(self):
        # (what else is refused, whether the tree still goes)
        cases = [({}, True), ({"SHIM_NO_HANDLE": "1"}, True),
                 ({"SHIM_NO_HANDLE": "1", "SHIM_NO_FDINFO": "1"}, False)]
        for refused, goes in cases:
            with self.subTest(refused=sorted(refused)):
                for name in ["a.txt", "sub/b.txt", "sub/deep/c.txt"]:
                    write_file(self.at_c("t", name))
                status, out, err = self.run_zorv_err(["/m", "c:/t"], LD_PRELOAD=self.shim,
                                                     ASAN_OPTIONS="verify_asan_link_order=0",
                                                     **refused)
                if goes:
                    self.assertEqual((status, out, err), (0, "", ""))
                    self.assertFalse(os.path.lexists(self.at_c("t")))
                else:
                    # No way to tell a mount: no subdirectory is entered,
                    # and why is said once.
                    self.assertEqual((status, out), (1, ""))
                    self.assertEqual(err.count(MOUNTS_UNKNOWN), 1, err)
                    self.assertIn("Operation not permitted", err)
                    self.assertEqual(sorted(os.listdir(self.at_c("t"))), [b"sub"])
                    self.assertTrue(os.path.exists(self.at_c("t", "sub", "deep", "c.txt")))
                    shutil.rmtree(self.at_c("t"))
        self.assertOutsideIntact()


if __name__ == "__main__":
    unittest.main()

"""Mount points below a named directory: tmpfs and bind mounts, made in a
private mount namespace (unshare -m), are never entered or removed, while
a listed directory or a drive's own directory may itself be a mount."""

import os
import shutil
import tempfile
import unittest

from host_fixture import (ABORTED, ZORV, DriveTestCase, drive_question, remove_tree, tree_state,
                          write_file)
from mount_namespace import namespace_problem, run_in_namespace
from test_host_limits import build_shim


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class MountTest(DriveTestCase):
    @classmethod
    def setUpClass(cls):
        cls.problem = namespace_problem()

    def setUp(self):
        if self.problem:
            self.skipTest(self.problem)
        super().setUp()
        write_file(self.at_c("keep.txt"), b"drive c")

    def run_mounted(self, args, mounts, files=(), stdin="", drives=None, env=None):
        return run_in_namespace(self, [ZORV, *args], self.c, mounts, files, stdin, drives,
                                env=env)

    def test_mounts_below_the_named_directory_stay_and_the_walk_goes_on(self):
        self.check_mounts_below_stay({})

    def test_mounts_stay_when_statx_is_refused(self):
        # The mount IDs then come from name_to_handle_at, or from fdinfo.
        folder = tempfile.mkdtemp(prefix="zorv-shim-")
        self.addCleanup(shutil.rmtree, folder)
        shim = build_shim(folder)
        for refused in [{}, {"SHIM_NO_HANDLE": "1"}]:
            with self.subTest(refused=sorted(refused)):
                remove_tree(self.at_c("t"))
                self.check_mounts_below_stay({"LD_PRELOAD": shim, **refused,
                                              "ASAN_OPTIONS": "verify_asan_link_order=0"})

    def check_mounts_below_stay(self, env):
        # (kind, source, mount point below C:\T)
        mounts = [
            ("tmpfs", None, "tmp"),
            ("bind", self.outside, "sub/outside"),  # an outside directory
            ("bind", self.c, "sub/drive-c"),  # drive C:'s own directory
            ("bind", os.path.join(self.outside, "dir"), "z/.hidden"),
        ]
        for name in ["a", "sub/b", "sub/deeper/c", "z/d"]:
            write_file(self.at_c("t", name))
        status, out, tmpfs = self.run_mounted(
            ["/m", "c:/t"], [(kind, source, os.path.join(self.c, "t", point))
                             for kind, source, point in mounts], env=env)
        # No drive question: drive C: is never reached through its mount.
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(list(tmpfs.values()), [["kept"]])
        self.assertOutsideIntact()
        # What stays is the mount points and the directories that hold them.
        self.assertEqual(sorted(tree_state(self.c)),
                         [b"keep.txt", b"t", b"t/sub", b"t/sub/drive-c", b"t/sub/outside",
                          b"t/tmp", b"t/z", b"t/z/.hidden"])

    def test_a_listed_directory_may_be_a_mount(self):
        # The walk begins at the mount; the mount below it is not crossed.
        top = os.path.join(self.c, "m")
        mounts = [("tmpfs", None, top), ("bind", os.path.join(self.outside, "dir"),
                                         os.path.join(top, "inner"))]
        files = [os.path.join(top, "f"), os.path.join(top, "sub", "g")]
        for args in [["/m", "/r", "c:\\m"], ["/m", "c:\\m"]]:
            with self.subTest(args=args):
                status, out, tmpfs = self.run_mounted(args, mounts, files)
                self.assertEqual(out, "")
                self.assertEqual(tmpfs[top], ["inner"])
                self.assertOutsideIntact()
                self.assertEqual(sorted(tree_state(self.c)), [b"keep.txt", b"m"])
        # Listed without /r, the mount itself cannot go.
        self.assertEqual(status, 1)

    def test_a_listed_mount_is_emptied_and_stays_for_being_a_mount(self):
        # zorv itself refuses to remove it, and says why, whether or not
        # statx may be asked: the kernel's own refusal would say less.
        folder = tempfile.mkdtemp(prefix="zorv-shim-")
        self.addCleanup(shutil.rmtree, folder)
        refused = {"LD_PRELOAD": build_shim(folder), "ASAN_OPTIONS": "verify_asan_link_order=0"}
        source = os.path.join(self.root, "bound")  # beside C:, on its file system
        top = os.path.join(self.c, "m")
        for kind, bound in [("tmpfs", None), ("bind", source)]:
            for env in [{}, refused]:
                with self.subTest(kind=kind, statx_refused=bool(env)):
                    os.makedirs(source, exist_ok=True)
                    report = {}
                    status, out, _ = run_in_namespace(
                        self, [ZORV, "/m", "c:\\m"], self.c, [(kind, bound, top)],
                        [os.path.join(top, "f")], report=report, env=env)
                    self.assertEqual((status, out), (1, ""))
                    self.assertEqual(report["err"],
                                     "zorv: c:\\m: ディレクトリを削除できません: "
                                     "別のファイルシステムのマウントポイントです\n")
                    self.assertEqual(sorted(tree_state(self.c)), [b"keep.txt", b"m"])
                    if bound is not None:
                        self.assertEqual(os.listdir(bound), [])
                    self.assertOutsideIntact()

    def test_a_mapped_drive_may_be_a_mount(self):
        drive = os.path.join(self.root, "d")
        mounts = [("tmpfs", None, drive), ("bind", self.outside, os.path.join(drive, "x", "o"))]
        files = [os.path.join(drive, "x", "f"), os.path.join(drive, "x", "y", "g")]
        status, out, tmpfs = self.run_mounted(["/m", "/r", "d:\\x"], mounts, files,
                                              drives={"D": drive})
        self.assertEqual(out, "")
        self.assertEqual(tmpfs[drive], ["kept", "x"])
        self.assertOutsideIntact()

    def test_a_drive_root_inside_a_listed_mount_is_not_entered(self):
        # C:\UP is a bind mount of a folder that holds drive D:'s root: the
        # walk begins at the mount, but never empties D:.
        parent = os.path.join(self.root, "p")
        drive = os.path.join(parent, "d")
        write_file(os.path.join(drive, "f"), b"drive d")
        write_file(os.path.join(parent, "g"))
        status, out, _ = self.run_mounted(["/m", "/r", "c:\\up"],
                                          [("bind", parent, os.path.join(self.c, "up"))],
                                          drives={"D": drive})
        self.assertEqual(out, "")
        self.assertEqual(sorted(tree_state(parent)), [b"d", b"d/f"])

    def test_a_drive_root_reached_through_a_mount_is_guarded(self):
        # Named directly, C:\T\C is drive C:'s root: the drive question
        # guards it like any other spelling of the root.
        write_file(self.at_c("t", "f"))
        before = tree_state(self.c)
        status, out, _ = self.run_mounted(["/m", "c:\\t\\c"],
                                          [("bind", self.c, os.path.join(self.c, "t", "c"))],
                                          stdin="n")
        self.assertEqual((status, out), (0, drive_question("c:\\t\\c") + "n" + ABORTED + "\n"))
        after = tree_state(self.c)
        del after[b"t/c"]
        self.assertEqual(after, before)


if __name__ == "__main__":
    unittest.main()

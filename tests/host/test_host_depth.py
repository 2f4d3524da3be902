"""Trees deeper than PATH_MAX, and deep trees under a small descriptor limit:
the host resolves through directory descriptors, never whole paths."""

import os
import resource
import stat
import unittest

from host_fixture import DriveTestCase


def build_chain(top, depth, name_length, every=50):
    """Makes `depth` nested directories below `top` without ever using a path
    longer than one name; a file sits at every `every`-th level and a
    read-only one at the bottom. Returns the total path length."""
    os.mkdir(top)
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    length = len(top)
    try:
        for level in range(depth):
            name = ("%05d" % level).ljust(name_length, "d")
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
            length += 1 + name_length
            if level % every == 0:
                os.close(os.open("file", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
        os.close(os.open("bottom", os.O_WRONLY | os.O_CREAT, 0o444, dir_fd=fd))
    finally:
        os.close(fd)
    return length


def chain_contents(top):
    """Walks a chain made by build_chain through descriptors. Returns the
    number of directories below `top` and the names of the non-directories."""
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    levels, others = 0, []
    try:
        while True:
            names = os.listdir(fd)
            dirs = [n for n in names
                    if stat.S_ISDIR(os.stat(n, dir_fd=fd, follow_symlinks=False).st_mode)]
            others += [n for n in names if n not in dirs]
            if not dirs:
                return levels, others
            inner = os.open(dirs[0], os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
            levels += 1
    finally:
        os.close(fd)


class DeepTreeTest(DriveTestCase):
    def test_a_tree_deeper_than_path_max_is_deleted_whole(self):
        length = build_chain(os.path.join(self.c, "deep"), 2500, 100)
        self.assertGreater(length, 16 * os.pathconf(self.c, "PC_PATH_MAX"))
        status, out = self.run_zorv(["/m", "c:\\deep"])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(os.listdir(self.c), [])

    def test_a_deep_tree_fits_a_small_descriptor_limit(self):
        # Far fewer descriptors than levels: searches give theirs up and are
        # reopened by name, and the walk still ends with nothing left.
        def limit_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (40, 40))

        build_chain(os.path.join(self.c, "deep"), 400, 20, every=7)
        status, out = self.run_zorv(["/m", "c:\\deep"], preexec_fn=limit_descriptors)
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(os.listdir(self.c), [])

    def test_a_chain_far_deeper_than_the_stack_allows_recursion(self):
        # 256 KB of stack holds a few thousand frames at most: the walk and
        # the host's lookups must keep their levels on the heap.
        def small_stack():
            _, hard = resource.getrlimit(resource.RLIMIT_STACK)
            resource.setrlimit(resource.RLIMIT_STACK, (256 * 1024, hard))

        depth = 50000
        build_chain(os.path.join(self.c, "deep"), depth, 5, every=depth)
        status, out = self.run_zorv(["/m", "c:\\deep"], preexec_fn=small_stack)
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(os.listdir(self.c), [])

    def test_a_deep_tree_with_structure_kept(self):
        build_chain(os.path.join(self.c, "deep"), 1200, 60)
        status, out = self.run_zorv(["/m", "/s", "/r", "c:\\deep"])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(chain_contents(os.path.join(self.c, "deep")), (1200, []))


if __name__ == "__main__":
    unittest.main()

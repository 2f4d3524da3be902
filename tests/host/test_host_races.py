"""Another process rewrites the tree while zorv walks it: directories and
files keep being swapped for links to the outside, which must survive."""

import ctypes
import os
import threading
import unittest

from host_fixture import DriveTestCase, remove_tree, write_file

ROUNDS = 20
VICTIMS = 30


AT_FDCWD = -100
RENAME_EXCHANGE = 2
_libc = ctypes.CDLL(None, use_errno=True)
_renameat2 = getattr(_libc, "renameat2", None)


def exchange(a, b):
    """Atomically swaps the entries `a` and `b` (bytes paths); a failure (one
    of them deleted meanwhile) is ignored."""
    if _renameat2 is not None:
        _renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE)
        return
    held = a + b".held"
    for step in (lambda: os.rename(a, held), lambda: os.rename(b, a),
                 lambda: os.rename(held, b)):
        try:
            step()
        except OSError:
            pass


class SwappedForLinksTest(DriveTestCase):
    def build_tree(self, top):
        for i in range(VICTIMS):
            for j in range(20):
                write_file(os.path.join(top, "dir%02d" % i, "f%02d" % j))
            write_file(os.path.join(top, "file%02d" % i))

    def swap_until(self, top, stop):
        """Keeps swapping each victim with a link to the outside. One atomic
        exchange per swap flips the name often enough to land between the
        search's look at an entry and the descent into it."""
        pairs = []
        for i in range(VICTIMS):
            for name, target in [("dir%02d" % i, os.path.join(self.outside, "dir")),
                                 ("file%02d" % i, os.path.join(self.outside, "file.txt"))]:
                link = os.path.join(top, "link-" + name)
                os.symlink(target, link)
                pairs.append((os.fsencode(os.path.join(top, name)), os.fsencode(link)))
        while not stop.is_set():
            for victim, link in pairs:
                exchange(victim, link)

    def test_links_swapped_in_during_the_walk_are_never_followed(self):
        top = os.path.join(self.c, "tree")
        for _ in range(ROUNDS):
            # What a round leaves may include links to the outside: never
            # build through them.
            remove_tree(top)
            self.build_tree(top)
            stop = threading.Event()
            swapper = threading.Thread(target=self.swap_until, args=(top, stop))
            swapper.start()
            try:
                status, out = self.run_zorv(["/m", "c:\\tree"])
            finally:
                stop.set()
                swapper.join()
            # Entries that appear during the walk may stay; zorv must end
            # normally, and only ever report failures.
            self.assertIn(status, (0, 1))
            # Each message is a line of its own, and the output ends like
            # a line.
            if out:
                self.assertTrue(out.startswith("\n") and out.endswith("\n"), out)
                for message in out[1:-1].split("\n"):
                    self.assertTrue(message.startswith("c:\\tree\\"), message)
            self.assertOutsideIntact()


if __name__ == "__main__":
    unittest.main()

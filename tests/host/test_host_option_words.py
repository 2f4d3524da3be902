"""Words that begin with "/" on the host: an option is exactly "/" and one
character; a longer word is a Linux path, refused with the usage screen."""

import os
import subprocess
import unittest

from host_fixture import ZORV, DriveTestCase, tree_state, write_file, zorv_env


class OptionWordTest(DriveTestCase):
    def run_with_stderr(self, args):
        done = subprocess.run([ZORV, *args], capture_output=True, cwd=self.c, env=zorv_env(),
                              timeout=60)
        return done.returncode, done.stdout, done.stderr

    def test_a_longer_word_is_refused_and_deletes_nothing(self):
        usage = self.run_with_stderr([])[2]
        self.assertIn("(使用方法)".encode(), usage)
        # (arguments, exit status, usage screen shown)
        cases = [
            (["/mnt/x", "c:/t"], 1, True),
            (["/mnt", "c:/t"], 1, True),
            (["/srv", "c:/t"], 1, True),
            (["/root", "c:/t"], 1, True),
            (["/mq", "c:/t"], 1, True),
            (["/m", "c:/t", "/mnt/backup"], 1, True),
            (["/x", "c:/t"], 1, True),  # an unknown option is refused
            (["/", "c:/t"], 1, True),
        ]
        write_file(self.at_c("t", "ro.txt"), mode=0o444)
        write_file(self.at_c("t", ".hidden"))
        before = tree_state(self.c)
        for args, status, shown in cases:
            with self.subTest(args=args):
                got = self.run_with_stderr(args)
                self.assertEqual(got, (status, b"", usage if shown else b""))
                self.assertEqual(tree_state(self.c), before)
        self.assertEqual(self.run_with_stderr(["/m", "c:/t"]), (0, b"", b""))
        self.assertEqual(os.listdir(self.c), [])


if __name__ == "__main__":
    unittest.main()

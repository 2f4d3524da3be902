"""Names in a Shift-JIS locale: a 5Ch that is the second byte of a character
is part of the name, a lead byte pairs only with a real second byte, and a
name that would read back as another path is left alone."""

import os
import unittest

from host_fixture import DriveTestCase, shift_jis_locale, tree_state, write_file


def sjis(text):
    return text.encode("cp932")


# Characters whose second byte is 5Ch, the backslash in ASCII.
FIVE_C = [sjis(c) for c in "ソ表能十予申"]


class ShiftJisTestCase(DriveTestCase):
    def setUp(self):
        super().setUp()
        self.locale, why = shift_jis_locale()
        if self.locale is None:
            self.skipTest(why)

    def run_sjis(self, args):
        return self.run_zorv(args, **self.locale)


class FiveCSecondByteTest(ShiftJisTestCase):
    def test_names_with_5c_second_bytes_are_found_walked_and_deleted(self):
        top = self.at_c("T")
        for i, char in enumerate(FIVE_C):
            # As a file, as a directory holding a file named like it, with
            # the 5Ch last and in the middle of the name.
            write_file(os.path.join(top, char))
            write_file(os.path.join(top, b"d" + char, char + b"x", char))
            write_file(os.path.join(top, b"%d" % i + char + b"end"))
        status, out = self.run_sjis(["/m", "c:\\T"])
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(os.listdir(self.c), [])

    def test_a_listed_directory_ending_in_a_5c_second_byte(self):
        for char in FIVE_C:
            with self.subTest(char=char.decode("cp932")):
                write_file(self.at_c("T", char, "f"))
                write_file(self.at_c("T", "keep"))
                status, out = self.run_sjis(["/m", b"c:\\T\\" + char])
                self.assertEqual((status, out), (0, ""))
                self.assertEqual(sorted(tree_state(self.c)), [b"T", b"T/keep"])


class NamesThatReadAsOtherPathsTest(ShiftJisTestCase):
    def test_damaged_names_stay_and_their_neighbours_go(self):
        # (name below T, whether zorv may delete it)
        cases = [
            (b"a\\b", False),  # a single-byte backslash: "a" then "b"
            (b"a/b", True),  # the real a/b, which the name above must not reach
            (b"A\x81/f", False),  # ends in a lone lead byte: A\x81\f reads as "A―f"
            (b"A\x81\\f", True),  # "A―f", a real name with 81h 5Ch in it
            (b"\x81 /g", True),  # a lead byte before a blank is a byte of its own
        ]
        top = self.at_c("T")
        for name, _ in cases:
            write_file(os.path.join(top, name), name)
        status, _ = self.run_sjis(["/m", "c:\\T"])
        self.assertEqual(status, 1)  # T still holds what stays
        left = tree_state(top)
        for name, goes in cases:
            with self.subTest(name=name):
                self.assertEqual(name in left, not goes)
                if not goes:
                    with open(os.path.join(top, name), "rb") as f:
                        self.assertEqual(f.read(), name)

    def test_a_listed_directory_ending_in_a_lone_lead_byte_is_refused(self):
        # The walk joins "\\*.*" to the directory, and 81h 5Ch is one
        # character: the search would take "A<81h>\\*.*" as one name in C:\\
        # and the walk's paths would name entries of C:\\ itself.
        write_file(self.at_c(b"A\x81", b"f"))
        write_file(self.at_c(b"A\x81\\*.*"), b"in C:")
        write_file(self.at_c(b"A\x81\\A\x81\\*.*"), b"in C:")
        before = tree_state(self.c)
        # As a pipe gets it: no bell, and a newline ends the output.
        refused = "\nファイル名の指定が不正です\n".encode("cp932").decode("utf-8", "surrogateescape")
        for spelling in [b"c:\\A\x81", b"c:/a\x81", b"c:\\T;c:\\A\x81"]:
            with self.subTest(spelling=spelling):
                status, out = self.run_sjis(["/m", spelling])
                self.assertEqual((status, out), (1, refused))
                self.assertEqual(tree_state(self.c), before)

    def test_a_slash_after_a_lead_byte_separates(self):
        # C:\<81h> is a link to the outside: "<81h>/123" must read as the
        # link and then 123, never as one name that the system would resolve
        # through the link. (A name without letters: the core raises them.)
        write_file(os.path.join(self.outside, "123", "f"), b"outside")
        self.outside_before = tree_state(self.outside)
        os.symlink(os.fsencode(self.outside), self.at_c("\udc81"))
        for spelling in [b"c:\\\x81/123", b"c:/\x81/123/"]:
            with self.subTest(spelling=spelling):
                status, _ = self.run_sjis(["/m", spelling])
                self.assertEqual(status, 1)
                self.assertOutsideIntact()
                self.assertTrue(os.path.islink(self.at_c("\udc81")))


if __name__ == "__main__":
    unittest.main()

"""A typed name reaches exactly the entry it spells, in every locale: a
character ends where the locale says, a second byte is never a separator
or a letter, a name spelt as one of two case twins is that one, and a name
spelt as neither is refused at every level."""

import os
import subprocess
import tempfile
import unittest

from host_fixture import (ZORV, DriveTestCase, private_locale, remove_tree, tree_state, write_file,
                          zorv_env)

# As a pipe gets it: no bell, and the output ends with a newline.
INVALID_NAME = "\nファイル名の指定が不正です\n"
LOCALES = ["ja_JP.SJIS", "zh_TW.BIG5", "zh_CN.GBK", "ko_KR.JOHAB", "C.UTF-8", "C"]
# How each locale's console text reads back (C's is UTF-8).
CODECS = {"ja_JP.SJIS": "cp932", "zh_TW.BIG5": "big5", "zh_CN.GBK": "gbk",
          "ko_KR.JOHAB": "johab"}

# (locale, files to make below C:, the arguments, status, the entry that
# goes or None). Every other entry must stay as it was.
CASES = [
    # Case twins whose shared character has a letter as its second byte: a
    # name spelt as one of them is that one, at the root and below.
    ("ja_JP.SJIS", [b"\x83\x63X/f", b"\x83\x63x/junk"], [b"c:/\x83\x63x"], 0, b"\x83\x63x"),
    ("ja_JP.SJIS", [b"d/\x83\x63X/sub/f", b"d/\x83\x63x/sub/g"], [b"/m", b"c:/d/\x83\x63x/sub"],
     0, b"d/\x83\x63x/sub"),
    ("zh_TW.BIG5", [b"\xa5\x69X/f", b"\xa5\x69x/g"], [b"/m", b"c:/\xa5\x69x"], 0, b"\xa5\x69x"),
    ("zh_CN.GBK", [b"d/\x81\x61X/f", b"d/\x81\x61x/g"], [b"/m", b"c:/d/\x81\x61X"], 0,
     b"d/\x81\x61X"),
    ("ko_KR.JOHAB", [b"\x88\x61X/f", b"\x88\x61x/g"], [b"/m", b"c:/\x88\x61x"], 0, b"\x88\x61x"),
    ("C.UTF-8", [b"\xe3\x81\x82X/f", b"\xe3\x81\x82x/g"], [b"/m", b"c:/\xe3\x81\x82x"], 0,
     b"\xe3\x81\x82x"),
    ("C", [b"d/\x83cX/f", b"d/\x83cx/g"], [b"/m", b"c:/d/\x83cx"], 0, b"d/\x83cx"),
    # Not spelt as it is, and alone in its case: the one entry, at the root
    # and below; its neighbours, which differ in a character, stay.
    ("ja_JP.SJIS", [b"\x83\x63X/f", b"\x83\x64x/g"], [b"/m", b"c:/\x83\x63x"], 0, b"\x83\x63X"),
    ("ja_JP.SJIS", [b"d/\x83\x63X/sub/f", b"d/\x83\x64x/sub/g"], [b"/m", b"c:/D/\x83\x63x/SUB"],
     0, b"d/\x83\x63X/sub"),
    ("zh_CN.GBK", [b"d/\x81\x61X/f", b"d/\x81\x62x/g"], [b"/m", b"c:/d/\x81\x61x"], 0,
     b"d/\x81\x61X"),
    ("C.UTF-8", [b"\xe3\x81\x82X/f", b"\xe3\x81\x83x/g"], [b"/m", b"c:/\xe3\x81\x82x"], 0,
     b"\xe3\x81\x82X"),
    # A second byte 5Ch is no separator, a second byte 61h to 7Ah no letter.
    ("zh_TW.BIG5", [b"\xb3\x5c\xa5\x69/f", b"\xb3/\xa5I/other"], [b"/m", b"c:/\xb3\x5c\xa5\x69"],
     0, b"\xb3\x5c\xa5\x69"),
    ("zh_TW.BIG5", [b"d/\xb3\x5c\xa5\x69/f", b"d/\xb3/\xa5I/other"],
     [b"/m", b"c:/d/\xb3\x5c\xa5\x69"], 0, b"d/\xb3\x5c\xa5\x69"),
    ("zh_CN.GBK", [b"\x81\x41/precious"], [b"/m", b"c:/\x81\x61"], 1, None),
    ("zh_CN.GBK", [b"d/\x81\x41/precious"], [b"/m", b"c:/d/\x81\x61"], 1, None),
    ("ja_JP.SJIS", [b"\x83\x43/f", b"d/\x83\x43/g"], [b"/m", b"c:/\x83\x63", b"c:/d/\x83\x63"],
     1, None),
    ("ko_KR.JOHAB", [b"\x89\x5c/f", b"\x89/other"], [b"/m", b"c:/\x89\x5c"], 0, b"\x89\x5c"),
    ("ko_KR.JOHAB", [b"\x88\x41/f"], [b"/m", b"c:/\x88\x61"], 1, None),
    # In the C locale every byte is a character: 63h is a letter there.
    ("C", [b"\x83C/f"], [b"/m", b"c:/\x83c"], 0, b"\x83C"),
]

# Names spelt as neither of two case twins, whose shared character has a
# letter as its second byte: both match ignoring case, so the name is
# refused as ambiguous at whichever level it is, and nothing goes.
NEITHER_TWIN = [
    ("ja_JP.SJIS", [b"\x83\x63Xy/f", b"\x83\x63xY/junk"], [b"c:/\x83\x63xy"]),
    ("ja_JP.SJIS", [b"d/\x83\x63Xy/sub/f", b"d/\x83\x63xY/sub/g"],
     [b"/m", b"c:/d/\x83\x63xy/sub"]),
    ("zh_TW.BIG5", [b"\xa5\x69Xy/f", b"\xa5\x69xY/g"], [b"/m", b"c:/\xa5\x69xy"]),
    ("zh_CN.GBK", [b"d/\x81\x61Xy/f", b"d/\x81\x61xY/g"], [b"/m", b"c:/d/\x81\x61xy"]),
    ("ko_KR.JOHAB", [b"\x88\x61Xy/f", b"\x88\x61xY/g"], [b"/m", b"c:/\x88\x61xy"]),
    ("C.UTF-8", [b"\xe3\x81\x82Xy/f", b"\xe3\x81\x82xY/g"], [b"/m", b"c:/\xe3\x81\x82xy"]),
    ("C", [b"d/\x83cXy/f", b"d/\x83cxY/g"], [b"/m", b"c:/d/\x83cxy"]),
]

TWINS = "大文字と小文字だけが違う名前が複数あります"

# Typed names that another reading of a byte would take elsewhere: refused
# before anything is deleted, even where the entry exists.
TWO_WAY = [
    ("C.UTF-8", [b"\x83\x63x/f", b"\x83CX/g"], [b"/m", b"c:/\x83\x63x"]),
    ("C.UTF-8", [b"\x83/x/f", b"\x83\\x/g"], [b"/m", b"c:/\x83\\x"]),
    ("C.UTF-8", [b"a\xe3\x81/f"], [b"/m", b"c:/a\xe3\x81"]),
    ("zh_CN.GBK", [b"a\x81/f"], [b"/m", b"c:/a\x81"]),
]


class TypedNamesTest(DriveTestCase):
    def run_case(self, locale, files, args):
        """Runs one case on a C: that holds only `files`."""
        for entry in os.listdir(self.c):
            remove_tree(os.path.join(self.c, entry))
        for path in files:
            write_file(os.path.join(os.fsencode(self.c), path))
        before = tree_state(self.c)
        status, out, err = self.run_zorv_err(args, **private_locale(locale))
        return before, status, out, err

    def test_a_name_reaches_only_what_it_spells(self):
        for locale, files, args, status, goes in CASES:
            with self.subTest(locale=locale, args=args):
                before, got, out, err = self.run_case(locale, files, args)
                expected = {path: state for path, state in before.items()
                            if goes is None or (path != goes and not path.startswith(goes + b"/"))}
                self.assertEqual(tree_state(self.c), expected, (out, err))
                self.assertEqual(got, status, (out, err))

    def test_a_name_spelt_as_neither_twin_is_refused(self):
        for locale, files, args in NEITHER_TWIN:
            with self.subTest(locale=locale, args=args):
                # The same refusal of ASCII twins, in the same locale, says
                # what this one must say after its path.
                _, _, _, ascii_err = self.run_case(locale, [b"Ab/f", b"aB/g"], [b"/m", b"c:/ab"])
                self.assertTrue(ascii_err.startswith("zorv: c:/ab: "), ascii_err)
                if locale in ("ja_JP.SJIS", "C.UTF-8", "C"):
                    codec = CODECS.get(locale, "utf-8")
                    self.assertIn(TWINS, ascii_err.encode("utf-8", "surrogateescape").decode(codec))
                before, status, out, err = self.run_case(locale, files, args)
                self.assertEqual((status, out), (1, ""), err)
                self.assertTrue(err.endswith(ascii_err[len("zorv: c:/ab"):]), (err, ascii_err))
                self.assertEqual(err.count("\n"), 1, err)
                self.assertEqual(tree_state(self.c), before)

    def test_a_name_that_reads_two_ways_is_refused(self):
        for locale, files, args in TWO_WAY:
            with self.subTest(locale=locale, args=args):
                before, status, out, err = self.run_case(locale, files, args)
                shown = out.encode("utf-8", "surrogateescape").decode(CODECS.get(locale, "utf-8"))
                self.assertEqual((status, shown), (1, INVALID_NAME), err)
                self.assertEqual(tree_state(self.c), before)


@unittest.skipUnless(os.environ.get("ZORV_CHARACTERS_TEST"), "ZORV_CHARACTERS_TEST names the test")
class FeedTest(unittest.TestCase):
    def test_the_character_rule_in_each_locale(self):
        for locale in LOCALES:
            with self.subTest(locale=locale):
                done = subprocess.run([os.environ["ZORV_CHARACTERS_TEST"]], capture_output=True,
                                      text=True, env=zorv_env(**private_locale(locale)))
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


# glibc has no locale with shift states, so the C library is made to say
# so: the one question zorv asks of it.
STATEFUL_SHIM = """
#include <stddef.h>
extern "C" int mblen(const char* text, size_t length) {
  (void)length;
  return text == NULL ? 1 : -1;
}
"""


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class StatefulLocaleTest(DriveTestCase):
    def test_an_encoding_with_shift_states_is_refused_before_anything_goes(self):
        folder = tempfile.mkdtemp(prefix="zorv-shim-")
        self.addCleanup(remove_tree, folder)
        source = os.path.join(folder, "stateful.cc")
        with open(source, "w") as f:
            f.write(STATEFUL_SHIM)
        shim = os.path.join(folder, "stateful.so")
        subprocess.run([os.environ.get("ZORV_CXX", "c++"), "-shared", "-fPIC", source, "-o", shim],
                       check=True)
        write_file(self.at_c("T", "f"))
        before = tree_state(self.c)
        # Sanitizer builds check that their runtime comes first; the shim is
        # meant to come before the C library only.
        status, out, err = self.run_zorv_err(["/m", "c:/T"], LD_PRELOAD=shim,
                                             ASAN_OPTIONS="verify_asan_link_order=0")
        self.assertEqual((status, out), (1, ""))
        self.assertIn("シフト状態", err)
        self.assertEqual(tree_state(self.c), before)


if __name__ == "__main__":
    unittest.main()

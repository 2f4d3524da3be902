"""The system's reason for a failure follows LC_MESSAGES: the C library's
own words, in the locale's character set as the C library gives them,
beside zorv's own texts converted to that set. Debian's libc-l10n holds the
translations; without it the Japanese cases fail (tools/install-deps
installs it)."""

import os
import subprocess
import unittest

from host_fixture import DEADLINE, ZORV, DriveTestCase, shift_jis_locale

JAPANESE = "そのようなファイルやディレクトリはありません"
ENGLISH = "No such file or directory"

# (locale settings, the only ones in the environment; the codec the whole
# line is in; the reason it must give).
CASES = [
    ({"LC_ALL": "ja_JP.UTF-8"}, "utf-8", JAPANESE),
    ({"LANG": "ja_JP.UTF-8"}, "utf-8", JAPANESE),
    # The messages' category alone decides the language.
    ({"LANG": "C.UTF-8", "LC_MESSAGES": "ja_JP.UTF-8"}, "utf-8", JAPANESE),
    ({"LANG": "ja_JP.UTF-8", "LC_MESSAGES": "C.UTF-8"}, "utf-8", ENGLISH),
    ({"LC_ALL": "C.UTF-8"}, "utf-8", ENGLISH),
    # A plain ASCII locale: zorv's own texts in UTF-8, the reason English.
    ({"LC_ALL": "C"}, "utf-8", ENGLISH),
    ({"LC_ALL": "POSIX"}, "utf-8", ENGLISH),
]


def locale_charmap(settings):
    done = subprocess.run(["locale", "charmap"], capture_output=True, text=True,
                          env=only_locale(settings))
    return done.stdout.strip()


def only_locale(settings):
    """The test's environment with `settings` as its only locale settings."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("ZORV_DRIVE_", "LC_", "LANG", "LOCPATH"))}
    env.update(settings)
    return env


class SystemReasonTest(DriveTestCase):
    def not_found_line(self, settings):
        """Runs zorv on a directory that does not exist; returns its status,
        standard output and standard error as bytes."""
        done = subprocess.run([ZORV, "/m", "c:/nothere"], capture_output=True, cwd=self.c,
                              env=only_locale(settings), timeout=DEADLINE)
        return done.returncode, done.stdout, done.stderr

    def expected(self, codec, reason):
        line = "zorv: c:/nothere: ディレクトリが見つかりません: %s (C: は %s です)\n" % (
            reason, os.path.realpath(self.c))
        return line.encode(codec)

    def assertReason(self, settings, codec, reason):
        status, out, err = self.not_found_line(settings)
        self.assertEqual((status, out), (1, b""), err)
        # Byte for byte: a reason converted a second time, or zorv's own
        # text left unconverted, shows here.
        self.assertEqual(err, self.expected(codec, reason),
                         "%s; a Japanese reason needs Debian's libc-l10n (tools/install-deps)"
                         % err.decode(codec, "replace"))

    def test_the_reason_follows_lc_messages(self):
        self.assertEqual(locale_charmap({"LC_ALL": "ja_JP.UTF-8"}), "UTF-8",
                         "the ja_JP.UTF-8 locale is not generated (tools/install-deps)")
        for settings, codec, reason in CASES:
            with self.subTest(settings=settings):
                self.assertReason(settings, codec, reason)

    def test_a_shift_jis_locale_gets_its_reason_in_shift_jis(self):
        settings, why = shift_jis_locale()
        if settings is None:
            self.skipTest(why)
        self.assertReason(settings, "cp932", JAPANESE)


if __name__ == "__main__":
    unittest.main()

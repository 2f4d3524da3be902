"""Shows that the Japanese manual page's blank check finds the stray blanks
groff makes of Japanese source lines, and leaves the page's own blanks
alone: each small page is formatted by man as the package's page is.

usage: test_japanese_blanks.py
"""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
import japanese_blanks  # noqa: E402

# (the body of a page, whether a stray blank is in it)
CASES = [
    # A sentence that goes on on the next source line.
    ("について問い合わせます。\n問い合わせを参照してください。", True),
    ("問\nい合わせます。", True),
    # A font macro line between Japanese words.
    ("一覧全体を\n.B ドライブ名の指定が不正です\nで拒否します。", True),
    # Full-width punctuation before a Latin word.
    ("どれもコロンで始めます\n.RB ( c:\\etmp 、\n.BR d:/work/old )。", True),
    # The sentence space after a ? that ends a source line.
    ("引数に\n.B *\nか\n.B ?\nがあれば拒否します。", True),
    # The same, written so that groff joins them without a blank.
    ("について問い合わせます。\\:\\c\n問い合わせを参照してください。", False),
    ("一覧全体を「\\fBドライブ名の指定が不正です\\fR」で拒否します。", False),
    ("どれもコロンで始めます (\\fBc:\\etmp\\fR、\\fBd:/work/old\\fR)。", False),
    ("引数に \\fB*\\fR か \\fB?\\fR があれば拒否します。", False),
    # A Latin word among Japanese ones keeps its blanks.
    ("引数がなければ\n.B zorv\nは使用方法を表示します。", False),
    # A tag's gap is layout.
    (".TP 12\n.B 隠し\n名前がドットで始まる。\n.TP\n.B システム\n通常のファイルでもない項目。", False),
    # A blank the source writes on one line.
    ("全角 と 半角の文字があります。", False),
]


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    errors = []
    with tempfile.TemporaryDirectory(prefix="zorv-blanks-") as work:
        page = os.path.join(work, "t.1")
        for body, stray in CASES:
            source = f".TH T 1\n.ad l\n.SH 説明\n{body}\n"
            with open(page, "w", encoding="utf-8") as handle:
                handle.write(source)
            shown = subprocess.run(
                ["man", "-l", "-P", "cat", page], capture_output=True, check=False,
                env={"PATH": "/usr/bin:/bin", "LANG": "ja_JP.UTF-8", "MANWIDTH": "80"})
            found = japanese_blanks.stray_blanks(shown.stdout.decode("utf-8"), source)
            if bool(found) != stray:
                errors.append(f"{body!r}: found {found}, expected "
                              f"{'a stray blank' if stray else 'none'}")
    for error in errors:
        print(error)
    print(f"Japanese blank check: {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Finds the blanks in a formatted Japanese manual page that its source did
not write.

groff joins the lines of a paragraph with a blank, as English wants;
Japanese text has none between its characters, so a source line that ends
in Japanese and a next line that begins in it (a font macro line too) show
a stray blank, and so does the sentence space groff puts after an input
line that ends in ".", "?" or "!". A blank between Japanese and a Latin
word (zorv の, /m を) is the page's own style and is left alone.

A blank is stray when, away from a line's indentation, it has a Japanese
character (kana, kanji, the CJK symbols and full-width forms) on one side
and a Japanese character or the end of the line on the other; when it
stands beside full-width punctuation (、。「」 and the like), which carries
its own space; or when two or more blanks meet Japanese. The gap after a
tagged paragraph's tag (.TP) and the columns of the header and footer
lines are layout, not blanks. A blank the source itself writes between the
same characters, on one line, is intended.
"""

import re

# Macros whose arguments are set side by side with no blank between them.
ALTERNATING = {"BR", "RB", "BI", "IB", "IR", "RI"}
# Macros whose arguments are set as words, with blanks between them.
WORDS = {"B", "I", "SM", "SB", "SH", "SS"}
ESCAPES = [
    (re.compile(r"\\f(\[[^\]]*\]|\(..|.)"), ""),  # font changes
    (re.compile(r"\\[:c&%]"), ""),                # break points, joins
    (re.compile(r"\\\((..)"), "?"),               # special characters
    (re.compile(r"\\e"), "\\"),
    (re.compile(r"\\-"), "-"),
    (re.compile(r"\\ "), " "),
]


def is_japanese(c):
    """Returns whether `c` is kana, kanji, a CJK symbol or a full-width form."""
    o = ord(c)
    return (0x3000 <= o <= 0x30FF or 0x31F0 <= o <= 0x31FF or 0x3400 <= o <= 0x4DBF or
            0x4E00 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF or 0xFF00 <= o <= 0xFFEF)


def is_full_width_punctuation(c):
    """Returns whether `c` is CJK or full-width punctuation (、。「」（）)."""
    o = ord(c)
    return 0x3001 <= o <= 0x303F or (0xFF00 <= o <= 0xFF65 and not c.isalnum())


def set_text(line):
    """Returns the text the source line `line` sets, roughly as groff sets
    it (escapes removed, a macro's arguments joined as the macro joins
    them), or None for a request that sets no text."""
    if line.startswith((".", "'")):
        name, _, rest = line[1:].partition(" ")
        arguments = [quoted.replace('""', '"') if quoted or not bare else bare
                     for quoted, bare in re.findall(r'"((?:[^"]|"")*)"|(\S+)', rest)]
        if name in ALTERNATING:
            line = "".join(arguments)
        elif name in WORDS:
            line = " ".join(arguments)
        else:
            return None
    for pattern, replacement in ESCAPES:
        line = pattern.sub(lambda _, text=replacement: text, line)
    return line


def source_texts(source):
    """Returns the texts the lines of the page's source `source` set, and
    the tags of its tagged paragraphs (the line after each .TP)."""
    texts, tags = [], set()
    lines = [line for line in source.splitlines() if not line.startswith((".\\\"", "'\\\""))]
    for number, line in enumerate(lines):
        text = set_text(line)
        if text is None:
            continue
        texts.append(text)
        if number > 0 and lines[number - 1].split(" ")[0] == ".TP":
            tags.add(text.strip())
    return texts, tags


def is_tag_gap(line, start, tags):
    """Returns whether the blanks from `start` on in `line` are the gap
    after a tagged paragraph's tag, one of `tags`."""
    return line[:start].strip() in tags


def stray_blanks(rendered, source):
    """Returns a description of each stray blank in `rendered` (the page
    as man shows it, plain text) for the page's source `source`."""
    texts, tags = source_texts(source)
    lines = rendered.splitlines()
    text_lines = [number for number, line in enumerate(lines) if line.strip()]
    found = []
    for number, line in enumerate(lines):
        # The header and the footer line are laid out in columns.
        if number in text_lines[:1] + text_lines[-1:]:
            continue
        for run in re.finditer(r" +", line):
            start, end = run.span()
            if start == 0:
                continue
            left = line[start - 1]
            right = line[end] if end < len(line) else None
            stray = (is_japanese(left) and (right is None or is_japanese(right)) or
                     is_full_width_punctuation(left) or
                     right is not None and is_full_width_punctuation(right) or
                     end - start >= 2 and (is_japanese(left) or
                                           right is not None and is_japanese(right)))
            if not stray or is_tag_gap(line, start, tags):
                continue
            before = line[:start].split(" ")[-1][-2:]
            after = line[end:].split(" ")[0][:2]
            written = before + line[start:end] + after
            if right is not None and any(written in text for text in texts):
                continue
            found.append(f"line {number + 1}: {line[max(0, start - 12):end + 12]!r}")
    return found

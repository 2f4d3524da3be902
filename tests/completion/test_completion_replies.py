"""Calls the bash completion function the way bash does (COMP_LINE,
COMP_POINT and the word bash replaces) for every case of
completion_fixture.CASES, with and without the bash-completion package's
helpers loaded and with and without ":" among the word breaks, and checks
the words it makes. Every case that completes to one directory is then run
through zorv: the word must empty exactly the directory the completion
showed, and nothing else.

usage: test_completion_replies.py COMPLETION_FILE ZORV
"""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
import completion_fixture as fixture  # noqa: E402

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
DEFAULT_BREAKS = " \t\n\"'><=;|&(:"

CALL = r"""
completion=$1 line=$2 point=$3 cur=$4 breaks=$5 helpers=$6
shift 6
# Shell variables that are not exported: zorv never sees them.
for assignment; do declare -- "$assignment"; done
if [[ $helpers ]]; then source "$helpers" || exit 3; fi
source "$completion" || exit 3
COMP_WORDBREAKS=$breaks
COMP_LINE=$line
COMP_POINT=$point
_zorv zorv "$cur" zorv
((${#COMPREPLY[@]} == 0)) || printf '%s\0' "${COMPREPLY[@]}"
"""


def readline_text(word, breaks):
    """Returns the end of `word` that bash's readline hands the completion
    as $2 and replaces: after an open quote, else after the last word break
    outside quotes (quote characters themselves do not break)."""
    quote, start, i = None, 0, 0
    while i < len(word):
        c = word[i]
        if quote == "'":
            quote = None if c == "'" else quote
        elif quote == '"':
            if c == "\\":
                i += 1
            elif c == '"':
                quote = None
        elif c == "\\":
            i += 1
        elif c in "'\"":
            quote, start = c, i + 1
        elif c in breaks:
            start = i + 1
        i += 1
    return word[start:]


def complete(completion, root, typed, env, breaks, helpers, before="", after=""):
    """Returns the words the completion makes of the word `typed` on the
    line "zorv <before><typed><after>", the cursor after `typed`."""
    cur = readline_text(typed, breaks)
    exported = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "HOME": os.fsdecode(root)}
    shell_only = []
    for name, value in env.items():
        value = value.replace("{root}", os.fsdecode(root))
        if name.startswith("shell:"):
            shell_only.append(f"{name[6:]}={value}")
        else:
            exported[name] = value
    line = "zorv " + before + typed + after
    # Bash counts COMP_POINT in characters of the locale, not in bytes.
    point = len("zorv " + before + typed)
    result = subprocess.run(
        ["bash", "--norc", "--noprofile", "-c", CALL, "call", completion, line, str(point), cur,
         breaks, helpers, *shell_only],
        cwd=root, env=exported, capture_output=True, check=False)
    if result.returncode != 0 or result.stderr:
        raise AssertionError(f"the completion of {typed!r} failed: {result.returncode} "
                             f"{result.stderr.decode(errors='replace')}")
    replies = [os.fsdecode(reply) for reply in result.stdout.split(b"\0")[:-1]]
    return [typed[:len(typed) - len(cur)] + reply for reply in replies]


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    completion, zorv = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    errors = []
    variants = [("", DEFAULT_BREAKS), ("", DEFAULT_BREAKS.replace(":", ""))]
    if os.path.exists(BASH_COMPLETION):
        variants.append((BASH_COMPLETION, DEFAULT_BREAKS))
    else:
        errors.append(f"{BASH_COMPLETION} is missing: run tools/install-deps")
    with tempfile.TemporaryDirectory(prefix="zorv-completion-") as work:
        root = os.path.join(os.fsencode(work), b"tree")
        os.mkdir(root)
        fixture.make_tree(root)
        for typed, env, expected, emptied in fixture.CASES:
            for helpers, breaks in variants:
                got = complete(completion, root, typed, env, breaks, helpers)
                if sorted(got) != sorted(expected):
                    errors.append(f"{typed!r} {env} (breaks {breaks!r}, helpers "
                                  f"{bool(helpers)}): {got!r}, expected {expected!r}")
            if emptied is not None:
                gone = fixture.emptied_by(zorv, root, env, expected[0])
                if gone != fixture.below(emptied):
                    errors.append(f"zorv /m /r {expected[0]} emptied {sorted(gone)}, "
                                  f"expected {sorted(fixture.below(emptied))}")
        # The cursor inside the line, after a word with multibyte characters.
        mid = complete(completion, root, "c:/ol", {}, DEFAULT_BREAKS, "", before="c:/表示/ ",
                       after=" c:/x")
        if mid != ["c:/old/"]:
            errors.append(f"with the cursor inside the line: {mid!r}, expected ['c:/old/']")
        # A mapping that is only a shell variable is not zorv's.
        unexported = complete(completion, root, "d:/de", {"shell:ZORV_DRIVE_D": "{root}/ddir"},
                              DEFAULT_BREAKS, "")
        if unexported:
            errors.append(f"an unexported ZORV_DRIVE_D completed: {unexported!r}")
    for error in errors:
        print(error)
    print(f"completion replies: {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

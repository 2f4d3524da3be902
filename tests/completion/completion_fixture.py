"""The scratch tree, the drive mappings and the cases the completion tests
share, and how to run zorv on a completed word.

The tree's names differ from those at the root of the file system where it
matters: usb_scratch shares its first letters with /usr, which every
Debian machine has, so a completion that reads c:/us as /us offers /usr.
"""

import os
import shutil
import subprocess

# Directories below the scratch root; each holds a file "mark" that shows
# whether zorv emptied it. "ddir" is drive D: where a case maps it.
DIRECTORIES = [
    b"old", b"old/sub", b"old/sub/deeper", b"old/subway", b"usb_scratch", b"my dir", b"it's",
    "表示".encode(), b"raw\xff", b"twin", b"TWIN", b".hidden", b"back\\slash", b"semi;colon",
    b"comma,name", b"all, of;it", b"ddir", b"ddir/deep", b"ddir/Mixed",
]
FILES = [b"file_old"]
LINKS = [(b"link_old", b"old")]


def make_tree(root):
    """Builds the scratch tree in `root` (bytes)."""
    for name in DIRECTORIES:
        os.makedirs(os.path.join(root, name))
        with open(os.path.join(root, name, b"mark"), "w", encoding="ascii") as handle:
            handle.write("x")
    for name in FILES:
        with open(os.path.join(root, name), "w", encoding="ascii") as handle:
            handle.write("x")
    for name, target in LINKS:
        os.symlink(target, os.path.join(root, name))


def marks(root):
    """Returns the directories (bytes, relative to `root`) that still hold
    their mark."""
    return {name for name in DIRECTORIES if os.path.exists(os.path.join(root, name, b"mark"))}


def open_quote(word):
    """Returns the quote character left open at the end of the shell word
    `word`, or ""."""
    quote, i = "", 0
    while i < len(word):
        c = word[i]
        if quote == "'":
            quote = "" if c == "'" else quote
        elif c == "\\":
            i += 1
        elif c == '"':
            quote = "" if quote else c
        elif c == "'" and not quote:
            quote = c
        i += 1
    return quote


def value_of(word):
    """Returns the argument (bytes) bash makes of the shell word `word`
    (text, as typed), its open quote closed as bash's readline closes it
    after a single completion, by letting bash itself parse it."""
    word += open_quote(word)
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", "printf '%s\\0' " + word],
                            capture_output=True, check=True, env={"LC_ALL": "C.UTF-8"})
    values = result.stdout.split(b"\0")[:-1]
    if len(values) != 1:
        raise AssertionError(f"{word!r} is {len(values)} words for bash: {values!r}")
    return values[0]


def emptied_by(zorv, root, env, word):
    """Runs `zorv /m /r` on the completed `word` in a fresh copy of the
    tree and returns the directories (relative, bytes) it emptied."""
    copy = root + b".run"
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(root, copy, symlinks=True)
    run_env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
    for name, value in env.items():
        run_env[name] = value.replace("{root}", os.fsdecode(copy))
    subprocess.run([zorv, "/m", "/r", value_of(word)], cwd=copy, env=run_env,
                   stdin=subprocess.DEVNULL, capture_output=True, check=False)
    gone = set(DIRECTORIES) - marks(copy)
    shutil.rmtree(copy)
    return gone


def below(directory):
    """Returns `directory` (bytes) and every directory of the tree below it."""
    return {name for name in DIRECTORIES if name == directory or name.startswith(directory + b"/")}


D_MAPPED = {"ZORV_DRIVE_D": "{root}/ddir"}

# (what is typed after "zorv ", the environment, the words the completion
# makes of it, the directory zorv then empties for a single word). Words
# are as typed on the command line; "{root}" is the scratch root.
CASES = [
    # The reported fault: completed from C:, which is ".", never from /.
    ("c:/us", {}, ["c:/usb_scratch/"], b"usb_scratch"),
    ("c:/ol", {}, ["c:/old/"], b"old"),
    ("c:/old/s", {}, ["c:/old/sub/", "c:/old/subway/"], None),
    ("C:/OLD/sub/d", {}, ["C:/OLD/sub/deeper/"], b"old/sub/deeper"),
    ("c:/old/../us", {}, ["c:/old/../usb_scratch/"], b"usb_scratch"),
    ("c:/../", {}, [], None),
    ("c:/.h", {}, ["c:/.hidden/"], b".hidden"),
    # Without a name of that spelling, names that differ only in case, as
    # zorv matches them, completed in the case typed.
    ("C:/OL", {}, ["C:/OLD/"], b"old"),
    ("C:\\\\OLD\\\\SUB", {}, ["C:\\\\OLD\\\\SUB\\\\", "C:\\\\OLD\\\\SUBWAY\\\\"], None),
    ("c:/old/Sub", {}, ["c:/old/Sub/", "c:/old/Subway/"], None),
    ("d:/mi", D_MAPPED, ["d:/mixed/"], b"ddir/Mixed"),
    ("C:/TW", {}, [], None),
    # A mapped D:, in either case of its letter and of its variable.
    ("d:/de", D_MAPPED, ["d:/deep/"], b"ddir/deep"),
    ("D:\\\\M", D_MAPPED, ["D:\\\\Mixed\\\\"], b"ddir/Mixed"),
    ("d:/de", {"ZORV_DRIVE_d": "{root}/ddir"}, ["d:/deep/"], b"ddir/deep"),
    ("c:/de", {"ZORV_DRIVE_C": "{root}/ddir"}, ["c:/deep/"], b"ddir/deep"),
    # Unmapped letters: nothing, however the variables stand.
    ("d:/", {}, [], None),
    ("x:/us", {}, [], None),
    ("c:/us", {"ZORV_DRIVE_C": ""}, [], None),
    ("d:/de", {"ZORV_DRIVE_D": "", "ZORV_DRIVE_d": "{root}/ddir"}, [], None),
    ("d:/de", {"ZORV_DRIVE_D": "{root}/no-such-directory"}, [], None),
    ("1:/", {}, [], None),
    # Backslashes: quoted, escaped, and the ones bash would drop.
    ("'c:\\ol", {}, ["'c:\\old\\"], b"old"),
    ("\"c:\\ol", {}, ["\"c:\\old\\\\"], b"old"),
    ("c:\\\\ol", {}, ["c:\\\\old\\\\"], b"old"),
    ("c:\\ol", {}, ["c:\\\\old\\\\"], b"old"),
    ("c:\\old\\sub\\d", {}, ["c:\\\\old\\\\sub\\\\deeper\\\\"], b"old/sub/deeper"),
    ("'c:\\old'\\\\s", {}, ["'c:\\old'\\\\sub\\\\", "'c:\\old'\\\\subway\\\\"], None),
    # An unfinished backslash at the end is a separator still to be typed.
    ("c:\\", {}, ["c:\\\\old\\\\", "c:\\\\usb_scratch\\\\", "c:\\\\it\\'s\\\\",
                "c:\\\\表示\\\\", "c:\\\\$'raw\\377\\\\'", "c:\\\\ddir\\\\",
                "c:\\\\my\\ dir\\\\", "c:\\\\semi\\;colon\\\\", "c:\\\\comma\\,name\\\\",
                "c:\\\\all\\,\\ of\\;it\\\\"], None),
    # Names that need quoting (each word is one directory, so blanks, commas
    # and semicolons are quoted as bash needs), and names zorv cannot take
    # as one directory.
    ("c:/it", {}, ["c:/it\\'s/"], b"it's"),
    ("'c:/it", {}, ["'c:/it'\\''s/"], b"it's"),
    ("\"c:/it", {}, ["\"c:/it's/"], b"it's"),
    ("c:/表", {}, ["c:/表示/"], "表示".encode()),
    ("c:/raw", {}, ["c:/raw$'\\377/'"], b"raw\xff"),
    ("c:/my", {}, ["c:/my\\ dir/"], b"my dir"),
    ("c:/my\\ d", {}, ["c:/my\\ dir/"], b"my dir"),
    ("'c:/my d", {}, ["'c:/my dir/"], b"my dir"),
    ("\"c:/my", {}, ["\"c:/my dir/"], b"my dir"),
    ("c:/semi", {}, ["c:/semi\\;colon/"], b"semi;colon"),
    ("c:/comma", {}, ["c:/comma\\,name/"], b"comma,name"),
    ("c:/all", {}, ["c:/all\\,\\ of\\;it/"], b"all, of;it"),
    ("'c:/all", {}, ["'c:/all, of;it/"], b"all, of;it"),
    ("c:/back", {}, [], None),
    ("c:/tw", {}, [], None),
    ("c:/link", {}, [], None),
    ("c:/file", {}, [], None),
    # Words whose value needs an expansion are not guessed at.
    ("c:/$HOME", {}, [], None),
    ("c:/o*", {}, [], None),
    ("\"c:/$x", {}, [], None),
    # Options and drives.
    ("/", {}, ["/m", "/s", "/r"], None),
    ("/M", {}, ["/M"], None),
    ("/x", {}, [], None),
    ("/mnt", {}, [], None),
    ("", D_MAPPED, ["/m", "/s", "/r", "c:/", "d:/"], None),
    ("D", D_MAPPED, ["D:/"], None),
    ("x", {}, [], None),
]

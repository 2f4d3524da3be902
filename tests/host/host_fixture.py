"""Shared fixture for the host file-system tests: every test gets a fresh
temporary folder holding drive C: (zorv's working directory) and an
"outside" tree that no run may touch."""

import atexit
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

ZORV = os.environ.get("ZORV_BINARY", "")
DEADLINE = 300

DELETE_FAILED = " の削除に失敗しました"
ABORTED = "\n処理を中断しました"
# The fewest names of a directory walked in inode order (kInodeOrderFrom in
# platform/posix/entries/inode_order.h).
INODE_ORDER_FROM = 256


def walk_order(directory):
    """The names of `directory` in the order the walk takes them: the
    system's listing, or a large directory's inode order."""
    with os.scandir(directory) as listing:
        found = [(entry.inode(), os.fsdecode(entry.name)) for entry in listing]
    if len(found) >= INODE_ORDER_FROM:
        found.sort()
    return [name for _, name in found]


def drive_question(drive):
    """The drive question as a pipe or a file gets it: without the bell."""
    return "\nドライブ " + drive + " のすべてのファイルを削除していいですか(Y/N)"


def zorv_env(**settings):
    """The test's environment without drive mappings, in a UTF-8 locale."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("ZORV_DRIVE_", "LC_", "LANG", "LOCPATH"))}
    env["LC_ALL"] = "C.UTF-8"
    env.update(settings)
    return env


_shift_jis = []


def shift_jis_locale():
    """Returns (environment settings for a Shift-JIS locale, None), or (None,
    why there is none). The system's ja_JP.SJIS when it is generated, else
    one built once per process in a temporary folder (Debian package
    locales holds the sources)."""
    if not _shift_jis:
        _shift_jis.append(_find_shift_jis())
    return _shift_jis[0]


def _charmap(settings):
    done = subprocess.run(["locale", "charmap"], capture_output=True, text=True,
                          env=zorv_env(**settings))
    return done.stdout.strip()


def _find_shift_jis():
    system = {"LC_ALL": "ja_JP.SJIS"}
    if _charmap(system) == "SHIFT_JIS":
        return system, None
    try:
        return private_locale("ja_JP.SJIS"), None
    except AssertionError as why:
        return None, "no Shift-JIS locale: ja_JP.SJIS is not generated and " + str(why)


# Locales the name tests run in that a machine rarely has: (source, charmap).
PRIVATE_LOCALES = {
    "ja_JP.SJIS": ("ja_JP", "SHIFT_JIS"),
    "zh_TW.BIG5": ("zh_TW", "BIG5"),
    "zh_CN.GBK": ("zh_CN", "GBK"),
    "ko_KR.JOHAB": ("ko_KR", "JOHAB"),
}
_private_folder = []


def private_locale(name):
    """Returns the environment settings for locale `name`: C and C.UTF-8 as
    the system has them, the others of PRIVATE_LOCALES built once per
    process in a private LOCPATH. Fails the test when one cannot be built."""
    if name not in PRIVATE_LOCALES:
        return {"LC_ALL": name}
    if not _private_folder:
        folder = tempfile.mkdtemp(prefix="zorv-locales-")
        atexit.register(shutil.rmtree, folder, True)
        _private_folder.append(folder)
    folder = _private_folder[0]
    settings = {"LOCPATH": folder, "LC_ALL": name}
    source, charmap = PRIVATE_LOCALES[name]
    if not os.path.isdir(os.path.join(folder, name)):
        built = subprocess.run(["localedef", "-i", source, "-f", charmap, "--no-warnings=ascii",
                                os.path.join(folder, name)], capture_output=True, text=True)
        if _charmap(settings) != charmap:
            raise AssertionError("cannot build the locale %s (install the Debian package locales): %s"
                                 % (name, built.stderr.strip() or "status %d" % built.returncode))
    return settings


def tree_state(top):
    """Every entry below `top` (bytes paths) as {relative: (kind, mode, content)},
    links not followed, so a changed mode bit or a lost file shows."""
    top = os.fsencode(top)
    state = {}
    for parent, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            relative = os.path.relpath(path, top)
            if stat.S_ISLNK(info.st_mode):
                content = os.readlink(path)
            elif stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    content = f.read()
            else:
                content = None
            state[relative] = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), content)
    return state


def write_file(path, data=b"x", mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


def remove_tree(path):
    """Removes a test folder of any depth, immutable and read-only entries
    included (rm -rf never follows links and has no recursion limit)."""
    if not os.path.lexists(path):
        return
    subprocess.run(["chattr", "-R", "-i", path], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    subprocess.run(["rm", "-rf", "--one-file-system", path], check=True)


@unittest.skipUnless(ZORV, "ZORV_BINARY names the zorv to test")
class DriveTestCase(unittest.TestCase):
    """self.c is drive C: and zorv's working directory; self.outside holds
    files and directories that links below C: point at."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zorv-host-")
        self.addCleanup(remove_tree, self.root)
        self.c = os.path.join(self.root, "c")
        os.mkdir(self.c)
        self.outside = os.path.join(self.root, "outside")
        write_file(os.path.join(self.outside, "file.txt"), b"outside", 0o444)
        write_file(os.path.join(self.outside, "dir", "inner.txt"), b"inner", 0o444)
        os.chmod(os.path.join(self.outside, "dir"), 0o555)
        self.outside_before = tree_state(self.outside)

    def tearDown(self):
        os.chmod(os.path.join(self.outside, "dir"), 0o755)

    def assertOutsideIntact(self):
        self.assertEqual(tree_state(self.outside), self.outside_before)

    def at_c(self, *parts):
        return os.path.join(os.fsencode(self.c), *[os.fsencode(p) for p in parts])

    def run_zorv(self, args, stdin=b"", drives=None, preexec_fn=None, **env):
        """Runs zorv in C:. Returns (status, stdout as text)."""
        status, out, _ = self.run_zorv_err(args, stdin, drives, preexec_fn, **env)
        return status, out

    def run_zorv_err(self, args, stdin=b"", drives=None, preexec_fn=None, **env):
        """Runs zorv in C:. Returns (status, stdout, stderr), both as text."""
        settings = dict(env)
        for letter, folder in (drives or {}).items():
            settings["ZORV_DRIVE_" + letter] = folder
        done = subprocess.run([ZORV, *args], input=stdin, capture_output=True, cwd=self.c,
                              env=zorv_env(**settings), timeout=DEADLINE,
                              preexec_fn=preexec_fn)
        return (done.returncode, done.stdout.decode("utf-8", "surrogateescape"),
                done.stderr.decode("utf-8", "surrogateescape"))

"""Presses Tab in a real interactive bash on a pseudo-terminal, with the
completion loaded by hand, by the bash-completion package's loader from the
place the package installs it, and with ":" taken out of the word breaks,
and checks the line bash's readline leaves: the text the completion gives
goes where readline puts it, open quotes closed, no blank after a
directory. Each case of completion_fixture.CASES that completes to one
word is typed.

usage: test_completion_readline.py COMPLETION_FILE
"""

import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import time

sys.dont_write_bytecode = True
import completion_fixture as fixture  # noqa: E402

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
PROMPT = b"@P@"
# Only a guard against a hung shell: every wait ends on what bash writes.
GUARD_SECONDS = 60


class Shell:
    """An interactive bash on a pseudo-terminal."""

    def __init__(self, env, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.output = b""

    def send(self, data):
        os.write(self.fd, data)

    def wait_for(self, predicate):
        deadline = time.monotonic() + GUARD_SECONDS
        while not predicate():
            if time.monotonic() > deadline:
                raise AssertionError(f"bash did not answer; it wrote {self.output[-400:]!r}")
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.output += os.read(self.fd, 65536)
                except OSError:
                    raise AssertionError(f"bash ended; it wrote {self.output[-400:]!r}")

    def close(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def line_after_tab(setup, typed, env, cwd, dump, back=0):
    """Runs `setup`, types "zorv <typed>", moves the cursor `back`
    characters to the left, presses Tab and returns the line readline then
    holds."""
    if os.path.exists(dump):
        os.unlink(dump)
    shell = Shell(env, cwd)
    try:
        # The prompt is set last and spelt so that the echo of this line
        # does not look like it: the shell is then reading the terminal.
        bind = f"bind -x '\"\\C-t\": printf %s \"$READLINE_LINE\" > {dump}'"
        shell.send((f"{setup}; {bind}; PS1='@''P@'\n").encode())
        shell.wait_for(lambda: PROMPT in shell.output)
        shell.send(("zorv " + typed).encode() + b"\x02" * back + b"\t\x14")
        shell.wait_for(lambda: os.path.exists(dump) and os.path.getsize(dump) > 0)
        with open(dump, "rb") as handle:
            return handle.read().decode("utf-8", errors="surrogateescape")
    finally:
        shell.close()


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    completion = os.path.abspath(argv[1])
    errors = []
    if not os.path.exists(BASH_COMPLETION):
        print(f"{BASH_COMPLETION} is missing: run tools/install-deps")
        return 1
    with tempfile.TemporaryDirectory(prefix="zorv-readline-") as work:
        root = os.path.join(os.fsencode(work), b"tree")
        os.mkdir(root)
        fixture.make_tree(root)
        # Where the package puts the file, for bash-completion's loader.
        share = os.path.join(work, "share")
        os.makedirs(os.path.join(share, "bash-completion", "completions"))
        shutil.copy(completion, os.path.join(share, "bash-completion", "completions", "zorv"))
        dump = os.path.join(work, "line")
        variants = [
            ("by hand", f"source {completion}"),
            ("loader", f"source {BASH_COMPLETION}"),
            ("no colon break", f"source {completion}; COMP_WORDBREAKS=${{COMP_WORDBREAKS//:}}"),
        ]
        for typed, mapping, expected, _ in fixture.CASES:
            if expected is None or len(expected) != 1:
                continue
            env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "TERM": "dumb",
                   "HOME": work, "XDG_DATA_DIRS": share, "INPUTRC": "/dev/null", "PS1": "$ "}
            for name, value in mapping.items():
                env[name] = value.replace("{root}", os.fsdecode(root))
            word = expected[0]
            # Readline closes an open quote; a directory gets no blank after it.
            want = "zorv " + word + fixture.open_quote(word)
            if not word.endswith(("/", "\\", "/'")):
                want += " "
            for name, setup in variants:
                got = line_after_tab(setup, typed, env, root, dump)
                if got != want:
                    errors.append(f"{name}: zorv {typed!r} <Tab> left {got!r}, expected {want!r}")
        # The cursor inside the line, after multibyte characters: bash
        # counts COMP_POINT in characters.
        env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "TERM": "dumb", "HOME": work,
               "INPUTRC": "/dev/null", "PS1": "$ "}
        got = line_after_tab(variants[0][1], "c:/表示/ c:/ol c:/x", env, root, dump, back=5)
        if got != "zorv c:/表示/ c:/old/ c:/x":
            errors.append(f"with the cursor inside the line: {got!r}")
    for error in errors:
        print(error)
    print(f"completion in readline: {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Many directory arguments in one run: each reaches its own entry however
often its parent is looked in, a name spelt as one entry is names that one
beside its case twin, case twins stop a name spelt as neither at any
level, and a twin that appears, or a parent that is replaced, while zorv
runs is seen at the next lookup."""

import json
import os
import subprocess
import sys
import unittest

from host_fixture import ZORV, DriveTestCase, tree_state, write_file, zorv_env
from mount_namespace import namespace_problem
from test_host_attributes import as_user, spare_ids

PROMPT = "(Y/N/M/C)".encode()
TWINS = "大文字と小文字だけが違う名前が複数あります"


def fill(folder, name):
    """A directory holding one file whose content names it."""
    write_file(os.path.join(folder, name, "f"), name.encode())


class ManyArgumentsTest(DriveTestCase):
    def build_parent(self):
        """300 directories in C:\\P: names in another case than typed, names
        spelt as typed, pairs of case twins one of which is spelt as typed,
        and neighbours nobody names. Returns the arguments (the other way
        round, one named twice, and last a name spelt as neither of two
        twins: a listed name not found ends the run) and the entries that
        stay."""
        parent = self.at_c("p").decode()
        args, stays = [], {b"p"}
        for i in range(300):
            kind = i % 4
            if kind == 0:
                fill(parent, "D%d" % i)
            elif kind == 1:
                fill(parent, "d%d" % i)
            elif kind == 2:
                # The one spelt as typed goes; its twin stays.
                fill(parent, "D%d" % i)
                fill(parent, "d%d" % i)
                stays |= {b"p/D%d" % i, b"p/D%d/f" % i}
            else:
                fill(parent, "X%d" % i)
                stays |= {b"p/X%d" % i, b"p/X%d/f" % i}
            if kind < 3:
                args.append("c:\\p\\d%d" % i)
        args.reverse()
        # The same directory again, in another spelling: gone by then.
        args.insert(100, "c:/P/D0")
        for name in ("Dup", "dUP"):
            fill(parent, name)
            stays |= {b"p/" + name.encode(), b"p/" + name.encode() + b"/f"}
        return args + ["c:\\p\\dup"], stays

    def check_each_argument(self, user=None):
        """Runs zorv on build_parent's arguments, as `user` when given (the
        tree is then the user's)."""
        args, stays = self.build_parent()
        prefix = []
        if user is not None:
            os.chmod(self.root, 0o755)
            for parent, dirs, files in os.walk(self.c):
                os.chown(parent, user, user)
                for name in files:
                    os.chown(os.path.join(parent, name), user, user)
            prefix = as_user(user)
        before = tree_state(self.c)
        done = subprocess.run(prefix + [ZORV, "/m"] + args, capture_output=True, cwd=self.c,
                              env=zorv_env(), timeout=300)
        after = tree_state(self.c)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        err = done.stderr.decode("utf-8", "surrogateescape")
        self.assertEqual(err.count("\n"), 1, err)
        self.assertTrue(err.startswith("zorv: c:\\p\\dup: ") and TWINS in err, err)
        self.assertEqual(set(after), stays)
        for name in stays:
            self.assertEqual(after[name], before[name], name)
        self.assertOutsideIntact()

    def test_each_argument_reaches_its_own_entry(self):
        self.check_each_argument()

    def test_each_argument_reaches_its_own_entry_as_an_ordinary_user(self):
        if os.geteuid() != 0:
            self.skipTest("only root can run zorv as another user")
        self.check_each_argument(spare_ids(1)[0])

    def test_case_twins_stop_a_name_at_every_level(self):
        # Each pair of twins is spelt otherwise than either is typed.
        for path in ["a/b/c/f", "t/Ss/x", "t/sS/y", "t/u/z", "mM/k/f", "Mm/k/g", "n/o/Pp/f",
                     "n/o/pP/g", "n/o/q/h", "n/r/f"]:
            write_file(self.at_c(*path.split("/")), path.encode())
        # One run after the other on the same tree: (arguments, the one
        # refused for its twins, what goes).
        runs = [
            (["c:\\a\\b\\c", "c:\\mm\\k"], "c:\\mm\\k", {"a/b/c", "a/b/c/f"}),
            (["c:\\t\\u", "c:\\t\\ss\\x"], "c:\\t\\ss\\x", {"t/u", "t/u/z"}),
            (["c:\\n\\o\\q", "c:\\n\\r", "c:\\n\\o\\pp"], "c:\\n\\o\\pp",
             {"n/o/q", "n/o/q/h", "n/r", "n/r/f"}),
        ]
        for args, refused, gone in runs:
            with self.subTest(args=args):
                before = tree_state(self.c)
                status, out, err = self.run_zorv_err(["/m"] + args)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err.count("\n"), 1, err)
                self.assertTrue(err.startswith("zorv: %s: " % refused) and TWINS in err, err)
                after = tree_state(self.c)
                self.assertEqual(set(after), set(before) - {g.encode() for g in gone})
                for name in after:
                    self.assertEqual(after[name], before[name], name)


class ChangedMeanwhileTest(DriveTestCase):
    """zorv asks about a read-only file in its first argument; while it
    waits, the parent of its second argument changes."""

    def run_changing(self, change):
        fill(self.at_c("p").decode(), "A")
        write_file(self.at_c("p", "A", "ro"), b"ro", 0o444)
        fill(self.at_c("p").decode(), "B")
        run = subprocess.Popen([ZORV, "c:\\p\\a", "c:\\p\\b"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.c,
                               env=zorv_env())
        shown = b""
        while PROMPT not in shown:
            chunk = os.read(run.stdout.fileno(), 4096)
            if not chunk:
                run.kill()
                self.fail("no question: %r" % shown)
            shown += chunk
        change()
        run.communicate(b"y", timeout=300)
        return run.returncode

    def test_a_twin_made_after_the_first_lookup_takes_the_name_it_spells(self):
        # C:\\P\\b comes spelt as typed: from then on the name is that
        # entry's, and B, which it named before, stays.
        self.run_changing(lambda: fill(self.at_c("p").decode(), "b"))
        state = tree_state(self.c)
        self.assertEqual(state.get(b"p/B/f", (0, 0, None))[2], b"B")
        self.assertNotIn(b"p/b", state)
        self.assertNotIn(b"p/A", state)

    def test_a_twin_gone_meanwhile_frees_the_name(self):
        fill(self.at_c("p").decode(), "b")
        self.run_changing(lambda: subprocess.run(["rm", "-rf", self.at_c("p", "b")], check=True))
        self.assertEqual(os.listdir(self.at_c("p")), [])

    def test_a_parent_replaced_meanwhile_is_looked_in_afresh(self):
        # (what the new C:\P holds, what must be left of it)
        cases = [(["B", "b"], {"B"}), (["b"], set()), (["b", "c"], {"c"})]
        for names, left in cases:
            with self.subTest(names=names):
                def replace():
                    os.rename(self.at_c("p"), self.at_c("old"))
                    for name in names:
                        fill(self.at_c("p").decode(), name)
                self.run_changing(replace)
                state = tree_state(self.c)
                self.assertEqual({n.decode() for n in os.listdir(self.at_c("p"))}, left)
                for name in left:
                    self.assertEqual(state[b"p/%s/f" % name.encode()][2], name.encode())
                # The old parent's B was never named once it was gone.
                self.assertEqual(state[b"old/B/f"][2], b"B")
                subprocess.run(["rm", "-rf", self.at_c("p"), self.at_c("old")], check=True)

    def test_a_parent_moved_away_meanwhile_is_not_followed(self):
        # Moved into another directory, C:\\P leaves its parent with one
        # removal and nothing added: the directory zorv holds open is no
        # longer the one the name leads to, and what it holds stays.
        os.mkdir(self.at_c("x"))
        self.run_changing(lambda: os.rename(self.at_c("p"), self.at_c("x", "old")))
        state = tree_state(self.c)
        self.assertEqual(state[b"x/old/B/f"][2], b"B")
        self.assertNotIn(b"p", state)

    def mount_meanwhile(self, target, files, read_only_in):
        """Runs zorv on C:\\P\\A and C:\\P\\B (each holding a file that
        names it) in a private mount namespace; while it asks about a
        read-only file in `read_only_in`, mounts a tmpfs holding `files`
        over C:\\`target`. Returns zorv's status, its standard error and
        what the tmpfs holds afterwards."""
        problem = namespace_problem()
        if problem:
            self.skipTest(problem)
        fill(self.at_c("p").decode(), "A")
        fill(self.at_c("p").decode(), "B")
        write_file(self.at_c("p", read_only_in, "ro"), b"ro", 0o444)
        spec = {"zorv": ZORV, "c": self.c, "target": target, "files": files}
        done = subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable, "-c",
                               MOUNT_MEANWHILE, json.dumps(spec)], capture_output=True,
                              env=zorv_env(), timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        report = json.loads(done.stdout)
        return report["status"], report["err"], report["left"]

    def test_a_mount_put_over_the_parent_meanwhile_is_entered(self):
        # A mount raises no event in the directory it covers: what zorv kept
        # of C:\\P must still not lead past it.
        status, err, left = self.mount_meanwhile("p", {"B/f": "mounted"}, "A")
        # The mounted C:\\P held only B, and B went; the covered one stays.
        self.assertEqual((status, left), (0, []), err)
        self.assertEqual(tree_state(self.c)[b"p/B/f"][2], b"B")

    def test_a_mount_put_over_a_listed_directory_meanwhile_stays(self):
        # Mounted over C:\\P\\B while its own walk waits: the walk goes on in
        # the directory it holds open, and what zorv saw of B before is no
        # proof that B is no mount now. It stays for being one, in zorv's
        # words, and nothing of the mount goes.
        status, err, left = self.mount_meanwhile("p/B", {"f": "mounted"}, "B")
        self.assertEqual(status, 1)
        self.assertEqual(err, "zorv: c:\\p\\b: ディレクトリを削除できません: "
                              "別のファイルシステムのマウントポイントです\n")
        self.assertEqual(left, ["f"])
        self.assertEqual(sorted(tree_state(self.c)), [b"p", b"p/B"])


# Runs zorv on C:\\P\\A and C:\\P\\B in a private mount namespace; when it
# asks its question, mounts a tmpfs holding the files given over the target
# directory, answers Y, and prints zorv's status, its standard error and
# what the tmpfs holds then.
MOUNT_MEANWHILE = r"""
import json, os, subprocess, sys
spec = json.loads(sys.argv[1])
c = spec["c"]
run = subprocess.Popen([spec["zorv"], "c:\\p\\a", "c:\\p\\b"], cwd=c, stdin=subprocess.PIPE,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
shown = b""
while b"(Y/N/M/C)" not in shown:
    chunk = os.read(run.stdout.fileno(), 4096)
    if not chunk:
        sys.exit("no question: %r" % shown)
    shown += chunk
target = os.path.join(c, spec["target"])
subprocess.run(["mount", "-t", "tmpfs", "zorv-test", target], check=True)
for name, content in spec["files"].items():
    os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
    with open(os.path.join(target, name), "w") as f:
        f.write(content)
_, err = run.communicate(b"y", timeout=300)
print(json.dumps({"status": run.returncode, "err": err.decode("utf-8", "replace"),
                  "left": sorted(os.listdir(target))}))
subprocess.run(["umount", target], check=True)
"""


if __name__ == "__main__":
    unittest.main()

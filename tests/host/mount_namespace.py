"""Running zorv in a private mount namespace (unshare -m), so tests can
mount as they like without touching the machine's own mounts."""

import json
import subprocess
import sys
import tempfile

from host_fixture import zorv_env

# Runs inside the namespace: makes the mounts in order (a tmpfs gets the
# file "kept"), creates the files listed, runs zorv, and reports its status,
# its output and what each tmpfs still holds (it vanishes with the
# namespace).
RUNNER = r"""
import json, os, subprocess, sys
spec = json.loads(sys.argv[1])
for kind, source, target in spec["mounts"]:
    os.makedirs(target, exist_ok=True)
    if kind == "tmpfs":
        subprocess.run(["mount", "-t", "tmpfs", "zorv-test", target], check=True)
        with open(os.path.join(target, "kept"), "w") as f:
            f.write("kept")
    else:
        subprocess.run(["mount", "--bind", source, target], check=True)
for path in spec["files"]:
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("x")
done = subprocess.run(spec["argv"], cwd=spec["cwd"], env=spec["env"],
                      input=spec["stdin"].encode(), capture_output=True, timeout=300)
left = {}
for kind, _, target in spec["mounts"]:
    if kind == "tmpfs":
        left[target] = sorted(os.listdir(target))
print(json.dumps({"status": done.returncode, "out": done.stdout.decode("utf-8"),
                  "err": done.stderr.decode("utf-8", "replace"), "tmpfs": left}))
"""


def namespace_problem():
    """Returns why this machine cannot mount in a private namespace, or None."""
    with tempfile.TemporaryDirectory(prefix="zorv-mount-probe-") as folder:
        try:
            done = subprocess.run(["unshare", "-m", "--propagation", "private", "mount", "-t",
                                   "tmpfs", "zorv-probe", folder], capture_output=True, text=True)
        except FileNotFoundError:
            return "unshare is not installed"
        if done.returncode != 0:
            return "cannot mount in a private namespace: " + done.stderr.strip()
    return None


def run_in_namespace(test, argv, cwd, mounts, files=(), stdin="", drives=None, report=None,
                     env=None):
    """Runs `argv` in `cwd` inside a private mount namespace holding `mounts`
    ((kind, source, target), kind "tmpfs" or "bind") and then `files`, with
    `env` added to its environment. Returns (status, stdout, {tmpfs target:
    the names it still holds}); the whole report, standard error included,
    goes into `report` if given."""
    settings = {"ZORV_DRIVE_" + letter: folder for letter, folder in (drives or {}).items()}
    settings.update(env or {})
    spec = {"mounts": mounts, "files": list(files), "argv": argv, "cwd": cwd,
            "env": zorv_env(**settings), "stdin": stdin}
    done = subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable, "-c",
                           RUNNER, json.dumps(spec)], capture_output=True, text=True, timeout=600)
    test.assertEqual(done.returncode, 0, done.stderr)
    result = json.loads(done.stdout)
    if report is not None:
        report.update(result)
    return result["status"], result["out"], result["tmpfs"]

"""tools/check itself, with cmake, ctest, npm and apt-get replaced through
PATH by programs that only record how they were called: it builds in
directories of its own, never build/, and when the DOSBox-X bed cannot be
installed it still builds and runs every other test, then fails naming
what is missing.

usage: test_tools_check.py SOURCE_DIR

Nothing is built, installed or fetched: the real install-deps runs, finds
this machine's packages, and calls the recording npm for the DOSBox-X
package, which goes to a temporary cache; where Node.js is hidden from
PATH, the recording apt-get refuses to install it.
"""

import os
import stat
import subprocess
import sys
import tempfile

from test_missing_tools import hidden_path

RECORDER = """#!/bin/sh
# Records its name and arguments, one line a call, fields apart by tabs.
{ printf '%s' "$(basename "$0")"; for word in "$@"; do printf '\\t%s' "$word"; done
  echo; } >> "$ZORV_TEST_CALLS"
"""
# npm ci that fails as without a network, or installs the one file the
# tests look for.
NPM = {
    "unreachable": RECORDER + "echo 'npm ERR! network request failed' >&2\nexit 1\n",
    "reachable": RECORDER + "mkdir -p node_modules/emulators/dist\n"
                 ": > node_modules/emulators/dist/wdosbox-x.wasm\n",
}
# What would change the machine fails instead: the test installs nothing
# and generates no locale.
REFUSED = RECORDER + "echo \"$(basename \"$0\"): the test changes nothing here\" >&2\nexit 1\n"
MACHINE_CHANGERS = ["apt-get", "localedef"]
BUILDS = ["build-check", "build-check-asan", "build-check-fuzz"]
SKIPPED = 77


def write_program(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def run_check(source, npm, hidden=()):
    """Runs tools/check with the recording programs (npm as NPM[npm], none
    when None) and without the programs `hidden`; returns (status, output, [calls as lists of words],
    cache folder's entries)."""
    with tempfile.TemporaryDirectory(prefix="zorv-check-") as work:
        stubs = os.path.join(work, "bin")
        os.mkdir(stubs)
        for name in ["cmake", "ctest"]:
            write_program(stubs, name, RECORDER)
        if npm is not None:
            write_program(stubs, "npm", NPM[npm])
        for name in MACHINE_CHANGERS:
            write_program(stubs, name, REFUSED)
        calls = os.path.join(work, "calls")
        cache = os.path.join(work, "cache")
        rest = hidden_path(work, set(hidden)) if hidden else os.environ["PATH"]
        env = dict(os.environ, PATH=stubs + os.pathsep + rest,
                   ZORV_TEST_CALLS=calls, XDG_CACHE_HOME=cache)
        env.pop("ZORV_DOSX_MISSING", None)
        run = subprocess.run([os.path.join(source, "tools", "check")], env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             check=False)
        recorded = []
        if os.path.exists(calls):
            with open(calls, encoding="utf-8") as handle:
                recorded = [line.rstrip("\n").split("\t") for line in handle]
        left = []
        for folder, names, files in os.walk(cache):
            left += [os.path.relpath(os.path.join(folder, name), cache) for name in names + files]
        return run.returncode, run.stdout + run.stderr, recorded, left


def build_errors(calls):
    """Each build configured, built and tested in its own directory, and
    none of them in build/."""
    errors = []
    configured = [call[call.index("-B") + 1] for call in calls
                  if call[0] == "cmake" and "-B" in call]
    built = [call[2] for call in calls if call[:2] == ["cmake", "--build"]]
    tested = [call[2] for call in calls if call[:2] == ["ctest", "--test-dir"]]
    for kind, dirs in [("configured", configured), ("built", built), ("tested", tested)]:
        if dirs != BUILDS:
            errors.append(f"{kind} {dirs}, expected {BUILDS}")
    return errors


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source = os.path.abspath(argv[1])
    errors = []

    status, output, calls, cache = run_check(source, "reachable")
    if any(call[0] in MACHINE_CHANGERS for call in calls):
        # install-deps found a package or a locale of the test stack missing
        # and asked for it: this machine cannot show what tools/check does.
        print(f"skipped: this machine lacks what tools/install-deps installs:\n{output}")
        return SKIPPED
    errors += [f"npm reachable: {error}" for error in build_errors(calls)]
    if status != 0 or "== every test passed" not in output:
        errors.append(f"npm reachable: status {status}:\n{output}")
    if any(call[0] == "ctest" and "-E" in call for call in calls):
        errors.append(f"npm reachable: a test was left out: {calls}")
    if not any(path.endswith("wdosbox-x.wasm") for path in cache):
        errors.append(f"npm reachable: the package is not in the cache: {cache}")

    status, output, calls, cache = run_check(source, "unreachable")
    errors += [f"npm unreachable: {error}" for error in build_errors(calls)]
    if status == 0 or "== every test passed" in output:
        errors.append(f"npm unreachable: tools/check passed:\n{output}")
    for said in ["the DOSBox-X tests (dosx.*) did not run",
                 "npm could not install the npm package emulators"]:
        if said not in output:
            errors.append(f"npm unreachable: tools/check does not say {said!r}:\n{output}")
    first = [call for call in calls if call[:3] == ["ctest", "--test-dir", "build-check"]]
    if not first or first[0][-2:] != ["-E", "^dosx\\."]:
        errors.append(f"npm unreachable: build-check's tests other than dosx.* were not all "
                      f"run: {first}")
    if any(path.startswith("zorv/") and path.count("/") >= 2 for path in cache):
        errors.append(f"npm unreachable: a half install stays in the cache: {cache}")

    # Node.js hidden, and apt-get cannot install it: the same, naming the
    # Debian packages.
    status, output, calls, cache = run_check(source, None, hidden=["node", "npm"])
    errors += [f"no Node.js: {error}" for error in build_errors(calls)]
    if status == 0 or "== every test passed" in output:
        errors.append(f"no Node.js: tools/check passed:\n{output}")
    if not any(call[0] == "apt-get" for call in calls):
        errors.append(f"no Node.js: apt-get was not run: {calls}")
    for said in ["install-deps: installing nodejs npm\n", "the DOSBox-X tests (dosx.*) did not run",
                 "the Debian packages nodejs npm could not be installed"]:
        if said not in output:
            errors.append(f"no Node.js: tools/check does not say {said!r}:\n{output}")
    if cache:
        errors.append(f"no Node.js: the cache was written: {cache}")

    for error in errors:
        print(error)
    print(f"tools/check: {'wrong' if errors else 'its own build dirs; all but DOSBox-X run'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

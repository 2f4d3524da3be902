"""The release target with tools hidden from its PATH: it stops before
building anything and names each missing tool with its Debian package.

usage: test_missing_tools.py CMAKE BUILD_DIR RELEASE_TOOLS_SCRIPT

Nothing is removed from the machine: each case runs the build under a PATH
of links to every program of the real PATH but the hidden ones.
"""

import os
import subprocess
import sys
import tempfile


def package_programs(package, fallback):
    """The names of the programs `package` installs in a bin directory, as
    dpkg lists them, or `fallback` where dpkg does not know the package."""
    listed = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=False)
    names = {os.path.basename(path) for path in listed.stdout.split()
             if os.path.dirname(path).endswith("bin")}
    return names or set(fallback)


def hidden_path(work, hidden):
    """A directory of links to every program on PATH but `hidden`."""
    folder = tempfile.mkdtemp(prefix="path-", dir=work)
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for name in os.listdir(directory):
            link = os.path.join(folder, name)
            if name in hidden or os.path.lexists(link):
                continue
            os.symlink(os.path.join(directory, name), link)
    return folder


def dist_state(build):
    dist = os.path.join(build, "dist")
    return {name: os.stat(os.path.join(dist, name)).st_mtime_ns for name in os.listdir(dist)}


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, build, script = argv[1:]
    errors = []
    dpkg_dev = package_programs("dpkg-dev", ["dpkg-shlibdeps", "dpkg-buildflags"])
    mtools = package_programs("mtools", ["mformat", "mcopy", "mtools"])
    # (hidden programs, lines the run must print)
    cases = [
        ({"file"}, ["file (Debian package file)", "apt-get install file\n"]),
        (dpkg_dev, ["dpkg-shlibdeps (Debian package dpkg-dev)", "apt-get install dpkg-dev\n"]),
        (mtools, ["mformat (Debian package mtools)", "mcopy (Debian package mtools)",
                  "apt-get install mtools\n"]),
        ({"file"} | dpkg_dev | mtools,
         ["file (Debian package file)", "dpkg-shlibdeps (Debian package dpkg-dev)",
          "mformat (Debian package mtools)", "apt-get install file dpkg-dev mtools\n"]),
    ]
    with tempfile.TemporaryDirectory(prefix="zorv-tools-") as work:
        # With every tool there the check passes: the cases below fail for
        # what they hide, not for something this machine lacks.
        whole = subprocess.run([cmake, "--build", build, "--target", "release_tools"],
                               capture_output=True, text=True, check=False)
        if whole.returncode != 0:
            errors.append(f"the tool check fails with nothing hidden:\n{whole.stdout}{whole.stderr}")
        for hidden, expected in cases:
            before = dist_state(build)
            env = dict(os.environ, PATH=hidden_path(work, hidden))
            run = subprocess.run([cmake, "--build", build, "--target", "release"], env=env,
                                 capture_output=True, text=True, check=False)
            said = run.stdout + run.stderr
            label = " ".join(sorted(hidden)[:3]) + (" ..." if len(hidden) > 3 else "")
            if run.returncode == 0:
                errors.append(f"hiding {label}: the release target succeeded")
            for line in expected + ["release: stopped before building anything"]:
                if line not in said:
                    errors.append(f"hiding {label}: the release target does not say {line!r}:\n"
                                  f"{said}")
            if dist_state(build) != before:
                errors.append(f"hiding {label}: dist/ changed though a tool was missing")
        # A build configured while dpkg-buildflags was missing has no
        # hardening: the check says so and asks for a new configure.
        unhardened = subprocess.run([cmake, "-DDEB=ON", "-DDOS=OFF", "-DHARDENED=OFF", "-P", script],
                                    capture_output=True, text=True, check=False)
        said = unhardened.stdout + unhardened.stderr
        if unhardened.returncode == 0 or "dpkg-buildflags (Debian package dpkg-dev) was missing" \
                not in said or "configure the build again" not in said:
            errors.append(f"a build configured without dpkg-buildflags passes the check:\n{said}")
    for error in errors:
        print(error)
    print(f"missing tools: {'wrong' if errors else 'named'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

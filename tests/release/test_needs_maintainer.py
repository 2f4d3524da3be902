"""In a build configured without -DZORV_MAINTAINER, the release target
makes the DOS releases and no Debian package, and fails saying what a
public release needs.

usage: test_needs_maintainer.py CMAKE BUILD_DIR PACKAGE_NAME
"""

import os
import subprocess
import sys


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, build, package = argv[1:]
    errors = []
    run = subprocess.run([cmake, "--build", build, "--target", "release"], capture_output=True,
                         text=True, check=False)
    said = run.stdout + run.stderr
    if run.returncode == 0:
        errors.append("the release target succeeded without a maintainer's address")
    if "a public release needs -DZORV_MAINTAINER=name@host" not in said:
        errors.append(f"the release target does not say what a public release needs:\n{said}")
    dist = sorted(os.listdir(os.path.join(build, "dist")))
    if package in dist or any(name.endswith(".deb") for name in dist):
        errors.append(f"a package was made without a maintainer's address: {dist}")
    if not any(name.endswith("-dos.zip") for name in dist) or \
            not any(name.endswith(".img") for name in dist):
        errors.append(f"the DOS releases were not made: {dist}")
    for error in errors:
        print(error)
    print(f"release without a maintainer: {'wrong' if errors else 'no package, said why'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

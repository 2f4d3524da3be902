"""Runs ZORV.EXE from the release's floppy image in DOSBox.

usage: run_from_floppy.py IMAGE

DOSBox mounts a copy of the floppy as A:, with a small tree added to it,
and A:\\ZORV.EXE (there is no other copy: C: holds only the batch file)
deletes the tree and must leave the sibling and its own files alone.

The tree is on the floppy itself because DOSBox 0.74 keeps one FAT cache
for all its images: after reading A:, a deletion on another image (its
own DEL too) writes A:'s FAT there.
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))

import dosbox_harness as dosbox  # noqa: E402
from dos_end_to_end import SIBLING, SIBLING_LEFT, Check  # noqa: E402


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        dosbox.check_tools()
    except dosbox.MissingTool as missing:
        print(f"DOS tests cannot run:\n{missing}", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="zorv-floppy-run-") as work:
        check = Check(None, work)
        unused = check.image  # D:, which the run never touches
        check.image = dosbox.FatImage.__new__(dosbox.FatImage)
        check.image.path = os.path.join(work, "floppy.img")
        shutil.copy(argv[1], check.image.path)
        check.tree({"T\\": "", "T\\A.TXT": "R", "T\\SUB\\": "", "T\\SUB\\B.TXT": "H",
                    "T\\SUB\\C.TXT": "", **SIBLING})
        command = f'imgmount a "{check.image.path}" -t floppy\nA:\\ZORV.EXE /m A:\\T > OUT.TXT'
        check.result = dosbox.run_dos(work, unused, command)
        if check.result.status is None:
            check.fail(f"no exit status recorded; DOSBox said:\n{check.result.log}")
        check.expect_status(0)
        check.expect_output(b"")
        check.expect_entries({"ZORV.EXE": "A", "ZORV.TXT": "A", "LICENSE.TXT": "A", **SIBLING_LEFT})
        check.expect_clean()
        for error in check.errors:
            print(error)
        print(f"A:\\ZORV.EXE from the floppy: {'failed' if check.errors else 'deleted the tree'}")
        return 1 if check.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

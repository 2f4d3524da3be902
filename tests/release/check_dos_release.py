"""Checks the DOS releases: the FreeDOS-layout zip and the floppy image.

usage: check_dos_release.py ZIP IMAGE ZORV.EXE LICENSE VERSION

The zip must hold exactly APPINFO/ZORV.LSM, BIN/ZORV.EXE,
DOC/ZORV/ZORV.TXT and DOC/ZORV/LICENSE.TXT, every name an upper-case 8.3
name; the LSM must carry its fields; ZORV.TXT must be CP932 with CR LF;
LICENSE.TXT must be LICENSE with CR LF. The floppy must be a clean 1.44 MB
FAT image holding exactly ZORV.EXE, ZORV.TXT and LICENSE.TXT, the same
files.
"""

import os
import re
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))

import dos_manual_text  # noqa: E402
import dos_names  # noqa: E402
import dosbox_harness as dosbox  # noqa: E402

ZIP_PATHS = {"APPINFO/ZORV.LSM", "BIN/ZORV.EXE", "DOC/ZORV/ZORV.TXT", "DOC/ZORV/LICENSE.TXT"}
# The floppy's files and the zip members they must equal.
FLOPPY_FILES = {"ZORV.EXE": "BIN/ZORV.EXE", "ZORV.TXT": "DOC/ZORV/ZORV.TXT",
                "LICENSE.TXT": "DOC/ZORV/LICENSE.TXT"}
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Maintained-by",
              "Primary-site", "Copying-policy"]
FLOPPY_BYTES = 1474560


def lsm_errors(data, version):
    """Returns what is wrong with the LSM's bytes."""
    errors = []
    if b"\n" in data.replace(b"\r\n", b"") or not data.endswith(b"\r\n"):
        errors.append("ZORV.LSM: lines must end in CR LF")
    try:
        lines = data.decode("ascii").split("\r\n")
    except UnicodeDecodeError:
        return errors + ["ZORV.LSM is not ASCII"]
    if lines[0] != "Begin3" or lines[-2:] != ["End", ""]:
        errors.append(f"ZORV.LSM must run from Begin3 to End: {lines[0]!r} ... {lines[-2:]!r}")
    fields = {}
    for line in lines[1:-2]:
        match = re.match(r"^([A-Za-z-]+):\s*(.*)$", line)
        if match:
            fields[match.group(1)] = match.group(2).strip()
        elif not line.startswith(" "):
            errors.append(f"ZORV.LSM: {line!r} is neither a field nor its continuation")
    for name in LSM_FIELDS:
        if not fields.get(name):
            errors.append(f"ZORV.LSM has no {name}")
    if fields.get("Version") != version:
        errors.append(f"ZORV.LSM Version {fields.get('Version')!r}, expected {version}")
    if not re.match(r"^\d{4}-\d{2}-\d{2}$", fields.get("Entered-date", "")):
        errors.append(f"ZORV.LSM Entered-date {fields.get('Entered-date')!r} is not YYYY-MM-DD")
    if not fields.get("Copying-policy", "").startswith("MIT"):
        errors.append(f"ZORV.LSM Copying-policy {fields.get('Copying-policy')!r} is not MIT")
    if "example." in data.decode("ascii", "replace"):
        errors.append("ZORV.LSM names an example site or address")
    return errors


def licence_errors(data, licence):
    """Returns what is wrong with LICENSE.TXT's bytes `data`, given
    LICENSE's text `licence`."""
    errors = []
    if b"\n" in data.replace(b"\r\n", b"") or not data.endswith(b"\r\n"):
        errors.append("LICENSE.TXT: lines must end in CR LF")
    if data.replace(b"\r\n", b"\n") != licence:
        errors.append("LICENSE.TXT is not LICENSE's text")
    return errors


def zip_errors(path, exe, licence, version):
    """Returns (errors, {member: bytes})."""
    errors = []
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        members = {name: archive.read(name) for name in names if not name.endswith("/")}
    if sorted(names) != sorted(ZIP_PATHS):
        errors.append(f"the zip holds {sorted(names)}, expected {sorted(ZIP_PATHS)}")
    for name in names:
        bad = dos_names.bad_components(name)
        if bad:
            errors.append(f"{name}: not 8.3 upper-case names: {bad}")
    if members.get("BIN/ZORV.EXE") != exe:
        errors.append("BIN/ZORV.EXE is not the built ZORV.EXE")
    if "DOC/ZORV/LICENSE.TXT" in members:
        errors += licence_errors(members["DOC/ZORV/LICENSE.TXT"], licence)
    if "APPINFO/ZORV.LSM" in members:
        errors += lsm_errors(members["APPINFO/ZORV.LSM"], version)
    if "DOC/ZORV/ZORV.TXT" in members:
        errors += [f"ZORV.TXT: {error}" for error in
                   dos_manual_text.text_errors(members["DOC/ZORV/ZORV.TXT"], exe, version)]
    return errors, members


def floppy_errors(path, members):
    errors = []
    if os.path.getsize(path) != FLOPPY_BYTES:
        errors.append(f"the floppy image has {os.path.getsize(path)} bytes, not {FLOPPY_BYTES}")
    with tempfile.TemporaryDirectory(prefix="zorv-floppy-") as work:
        copy = os.path.join(work, "floppy.img")
        with open(path, "rb") as source, open(copy, "wb") as target:
            target.write(source.read())
        image = dosbox.FatImage.__new__(dosbox.FatImage)
        image.path = copy
        entries = image.entries()
        if entries != {name: "A" for name in FLOPPY_FILES}:
            errors.append(f"the floppy holds {sorted(entries.items())}, expected "
                          f"{sorted(FLOPPY_FILES)}")
        for name, member in FLOPPY_FILES.items():
            out = os.path.join(work, name)
            subprocess.run([dosbox.find_tool("mcopy"), "-n", "-i", copy, f"::/{name}", out],
                           env=dict(os.environ, MTOOLS_SKIP_CHECK="1"), check=False,
                           capture_output=True)
            if not os.path.exists(out):
                continue
            with open(out, "rb") as handle:
                if handle.read() != members.get(member):
                    errors.append(f"the floppy's {name} differs from the zip's {member}")
        clean, report = image.fsck()
        if not clean:
            errors.append(f"fsck.fat -n on the floppy:\n{report}")
    return errors


def main(argv):
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    wrong = dos_names.self_test()
    if wrong:
        print(f"the 8.3 name check misjudges {wrong}")
        return 1
    zip_path, floppy_path, exe_path, licence_path, version = argv[1:]
    with open(exe_path, "rb") as handle:
        exe = handle.read()
    with open(licence_path, "rb") as handle:
        licence = handle.read()
    errors, members = zip_errors(zip_path, exe, licence, version)
    errors += floppy_errors(floppy_path, members)
    for error in errors:
        print(error)
    print(f"{os.path.basename(zip_path)} and {os.path.basename(floppy_path)}: "
          f"{'wrong' if errors else 'good'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

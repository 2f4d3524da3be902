"""Checks the Debian package: its fields and files, then installs it with
dpkg into a scratch root (never the machine's own /usr), runs its zorv,
finds both manual pages there with man (the Japanese one, at several
widths, without stray blanks in its text) and the bash completion with
bash-completion's loader, and removes it again.

usage: check_deb.py PACKAGE.deb SOURCE_DIR VERSION

The scratch dpkg database starts with this machine's entries for the
packages zorv depends on, so its dependencies are checked against what is
really installed. Nothing outside the scratch root changes.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
import japanese_blanks  # noqa: E402

FILES = {
    "usr/bin/zorv",
    "usr/share/man/man1/zorv.1.gz",
    "usr/share/man/ja/man1/zorv.1.gz",
    "usr/share/doc/zorv/copyright",
    "usr/share/doc/zorv/changelog.gz",
    "usr/share/bash-completion/completions/zorv",
}
COMPLETION = "usr/share/bash-completion/completions/zorv"
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
# Lines each manual page must render, as man shows them in its locale.
PAGES = [
    ("C.UTF-8", "usr/share/man/man1/zorv.1.gz", "delete everything below the named directories"),
    ("ja_JP.UTF-8", "usr/share/man/ja/man1/zorv.1.gz", "指定したディレクトリの下をすべて削除する"),
]


# Each page's sections, as man shows them: what a Linux user needs first
# comes before the detail and the DOS section; the rest must be there.
LEADING = {
    "C.UTF-8": ["QUOTING", "DRIVES", "ANSWERS FROM A PIPE OR A FILE", "PROGRESS", "COMPLETION",
                "EXIT STATUS"],
    "ja_JP.UTF-8": ["引用", "ドライブ", "パイプやファイルからの答え", "進行状況", "補完",
                    "終了ステータス"],
}
LATER = {
    "C.UTF-8": ["NAMES", "MS-DOS"],
    "ja_JP.UTF-8": ["名前の照合", "MS-DOS"],
}
PRESENT = {
    "C.UTF-8": ["DIAGNOSTICS", "REPORTING BUGS", "SEE ALSO"],
    "ja_JP.UTF-8": ["診断", "不具合の報告", "関連項目"],
}
# Under DIAGNOSTICS, refusals and failures stand apart.
SUBSECTIONS = {
    "C.UTF-8": ["Refusals", "Failures on standard output", "Lines on standard error"],
    "ja_JP.UTF-8": ["拒否", "標準出力の失敗", "標準エラー出力の行"],
}


def section_errors(locale, rendered):
    """Returns what is wrong with the order and presence of the sections of
    the page `rendered` under `locale`."""
    lines = rendered.splitlines()
    headings = [line.strip() for line in lines if line[:1] not in ("", " ")]
    subheadings = [line.strip() for line in lines
                   if line.startswith("   ") and not line.startswith("    ")]
    errors = []
    missing = [name for name in LEADING[locale] + LATER[locale] + PRESENT[locale]
               if name not in headings]
    if missing:
        return [f"the page under {locale} has no section {missing}: {headings}"]
    last_leading = max(headings.index(name) for name in LEADING[locale])
    first_later = min(headings.index(name) for name in LATER[locale])
    if last_leading > first_later:
        errors.append(f"the page under {locale} does not lead with "
                      f"{LEADING[locale]} before {LATER[locale]}: {headings}")
    for name in SUBSECTIONS[locale]:
        if name not in subheadings:
            errors.append(f"the page under {locale} has no subsection {name!r}")
    see_also = rendered[rendered.index(PRESENT[locale][-1]):]
    for page in ["rm(1)", "find(1)"]:
        if page not in see_also:
            errors.append(f"the page under {locale} does not refer to {page}")
    return errors


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, check=False, **kwargs)


def dpkg(root, *args):
    """Runs dpkg on the scratch root; returns the completed process. Path
    filters from the machine's dpkg.cfg.d (slim images drop manual pages)
    are overridden: the package's own files are what is checked."""
    return run(["dpkg", f"--instdir={root}", f"--admindir={root}/var/lib/dpkg",
                "--path-include=*", "--force-not-root", *args])


def field_errors(package, version):
    errors = []
    fields = {}
    for name in ["Package", "Version", "Architecture", "Maintainer", "Depends", "Description",
                 "Section", "Priority"]:
        result = run(["dpkg-deb", "-f", package, name], text=True)
        fields[name] = result.stdout.strip()
        if not fields[name]:
            errors.append(f"no {name} field")
    architecture = run(["dpkg", "--print-architecture"], text=True).stdout.strip()
    expected = {"Package": "zorv", "Version": version, "Architecture": architecture}
    for name, value in expected.items():
        if fields[name] != value:
            errors.append(f"{name} {fields[name]!r}, expected {value!r}")
    if os.path.basename(package) != f"zorv_{version}_{architecture}.deb":
        errors.append(f"the package is named {os.path.basename(package)}")
    if "libc6" not in fields["Depends"]:
        errors.append(f"Depends {fields['Depends']!r} does not name libc6")
    synopsis, _, extended = fields["Description"].partition("\n")
    if not synopsis or len(extended.split()) < 20:
        errors.append(f"the description must say what zorv is: {fields['Description']!r}")
    return errors


def licence_errors(package, source_dir):
    """The copyright file must be Debian's machine-readable format with the
    Expat (MIT) licence of LICENSE, and nothing may name an example site."""
    errors = []
    control = run(["dpkg-deb", "-f", package], text=True).stdout
    if "example." in control:
        errors.append(f"a control field names an example site or address:\n{control}")
    with tempfile.TemporaryDirectory(prefix="zorv-deb-") as work:
        run(["dpkg-deb", "-x", package, work])
        with open(os.path.join(work, "usr/share/doc/zorv/copyright"), encoding="utf-8") as handle:
            copyright_text = handle.read()
    with open(os.path.join(source_dir, "LICENSE"), encoding="utf-8") as handle:
        licence = handle.read()
    if not copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                     "copyright-format/1.0/"):
        errors.append("the copyright file is not in Debian's format 1.0")
    if "License: Expat" not in copyright_text:
        errors.append("the copyright file does not name the Expat licence")
    grant = licence[licence.index("Permission is hereby granted"):].split()
    if " ".join(grant) not in " ".join(copyright_text.replace("\n .\n", "\n").split()):
        errors.append("the copyright file does not hold LICENSE's text")
    if "example." in copyright_text:
        errors.append("the copyright file names an example site or address")
    return errors


def content_errors(package, source_dir):
    errors = []
    listing = run(["dpkg-deb", "--fsys-tarfile", package])
    names = run(["tar", "-t"], input=listing.stdout).stdout.decode().split()
    files = {name[2:] for name in names if not name.endswith("/")}
    if files != FILES:
        errors.append(f"the package holds {sorted(files)}, expected {sorted(FILES)}")
    with tempfile.TemporaryDirectory(prefix="zorv-deb-") as work:
        run(["dpkg-deb", "-x", package, work])
        for page, source in [("usr/share/man/man1/zorv.1.gz", "docs/zorv.1"),
                             ("usr/share/man/ja/man1/zorv.1.gz", "docs/zorv.ja.1")]:
            with open(os.path.join(source_dir, source), "rb") as handle:
                expected = handle.read()
            try:
                with gzip.open(os.path.join(work, page)) as handle:
                    if handle.read() != expected:
                        errors.append(f"{page} is not {source}")
            except OSError as error:
                errors.append(f"{page}: {error}")
        with open(os.path.join(source_dir, "completion/zorv.bash"), "rb") as handle:
            expected = handle.read()
        try:
            with open(os.path.join(work, COMPLETION), "rb") as handle:
                if handle.read() != expected:
                    errors.append(f"{COMPLETION} is not completion/zorv.bash")
        except OSError as error:
            errors.append(f"{COMPLETION}: {error}")
        try:
            with gzip.open(os.path.join(work, "usr/share/man/ja/man1/zorv.1.gz")) as handle:
                handle.read().decode("utf-8")
        except (OSError, UnicodeDecodeError) as error:
            errors.append(f"the Japanese page is not UTF-8: {error}")
    return errors


def make_database(package, admin):
    """Makes a dpkg database in `admin` that lists the machine's own
    entries for what `package` depends on, each with an empty file list."""
    for folder in ["info", "updates", "triggers"]:
        os.makedirs(os.path.join(admin, folder))
    open(os.path.join(admin, "available"), "w").close()
    depends = run(["dpkg-deb", "-f", package, "Depends"], text=True).stdout
    stanzas = []
    for alternative in re.split(r"[,|]", depends):
        name = alternative.split("(")[0].strip()
        entry = run(["dpkg-query", "-s", name], text=True)
        if not name or entry.returncode != 0:
            continue
        stanzas.append(entry.stdout.strip() + "\n")
        multi_arch = run(["dpkg-query", "-W", "-f", "${Multi-Arch} ${Architecture}", name],
                         text=True).stdout.split()
        listed = f"{name}:{multi_arch[1]}" if multi_arch[:1] == ["same"] else name
        open(os.path.join(admin, "info", listed + ".list"), "w").close()
    with open(os.path.join(admin, "status"), "w", encoding="utf-8") as handle:
        handle.write("\n".join(stanzas))


def loader_errors(root):
    """bash-completion's loader, looking in the scratch root's usr/share as
    it looks in /usr/share, must find the completion under the command's
    name and take zorv's completion function from it."""
    script = f"source {BASH_COMPLETION} && _completion_loader zorv; complete -p zorv"
    loaded = run(["bash", "--norc", "--noprofile", "-c", script], text=True,
                 env={"PATH": "/usr/bin:/bin", "HOME": root,
                      "XDG_DATA_DIRS": os.path.join(root, "usr", "share")})
    if loaded.stdout.strip() != "complete -F _zorv zorv":
        return [f"bash-completion's loader does not find the installed completion: "
                f"{loaded.stdout.strip()!r} {loaded.stderr.strip()!r}"]
    return []


def japanese_blank_errors(root, source_dir):
    """The installed Japanese page, as man shows it at several widths, must
    have no blank where its Japanese text meets a source line's end."""
    with open(os.path.join(source_dir, "docs/zorv.ja.1"), encoding="utf-8") as handle:
        source = handle.read()
    errors = []
    for width in ["60", "80", "100"]:
        env = {"PATH": "/usr/bin:/bin", "LANG": "ja_JP.UTF-8", "MANWIDTH": width,
               "MANPATH": os.path.join(root, "usr", "share", "man")}
        shown = run(["man", "-P", "cat", "zorv"], env=env)
        rendered = shown.stdout.decode("utf-8", errors="replace")
        if shown.returncode != 0 or "ユーザーコマンド" not in rendered:
            errors.append(f"man under ja_JP.UTF-8 at width {width} does not show the page")
        for blank in japanese_blanks.stray_blanks(rendered, source):
            errors.append(f"the Japanese page at width {width} has a stray blank at {blank}")
    return errors


def scratch_errors(package, root, source_dir):
    """Installs into `root`, checks, removes; returns the errors."""
    errors = []
    admin = os.path.join(root, "var", "lib", "dpkg")
    make_database(package, admin)

    installed = dpkg(root, "-i", package)
    if installed.returncode != 0 or installed.stderr:
        return [f"dpkg -i failed or warned:\n{installed.stderr.decode(errors='replace')}"]
    zorv = os.path.join(root, "usr", "bin", "zorv")
    with tempfile.TemporaryDirectory(prefix="zorv-usage-") as cwd:
        usage = run([zorv], cwd=cwd, stdin=subprocess.DEVNULL,
                    env={"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"})
    text = usage.stderr.decode("utf-8", errors="replace")
    if usage.returncode != 0 or "(使用方法)" not in text or "zorv [/m] [/s] [/r]" not in text:
        errors.append(f"the installed zorv did not show its usage screen: status "
                      f"{usage.returncode}, standard error {text!r}")

    manpath = os.path.join(root, "usr", "share", "man")
    for locale, page, line in PAGES:
        # MANPATH rather than -M: man-db looks in a path's language
        # subdirectories only for the former.
        env = {"PATH": "/usr/bin:/bin", "LC_ALL": locale, "MANWIDTH": "80", "MANPATH": manpath}
        found = run(["man", "-w", "zorv"], env=env, text=True)
        if found.stdout.strip() != os.path.join(root, page):
            errors.append(f"man under {locale} finds {found.stdout.strip()!r} "
                          f"{found.stderr.strip()!r}, expected {page}")
        shown = run(["man", "--warnings", "-P", "cat", "zorv"], env=env)
        rendered = shown.stdout.decode("utf-8", errors="replace")
        if shown.returncode != 0 or line not in " ".join(rendered.split()):
            errors.append(f"man under {locale} does not show {line!r}:\n{rendered[:400]}")
        errors += section_errors(locale, rendered)
        # Found below a usr/share/man, man-db keeps some of groff's
        # complaints to itself; a copy elsewhere is formatted as well.
        with tempfile.TemporaryDirectory(prefix="zorv-page-") as copy:
            shutil.copy(os.path.join(root, page), copy)
            direct = run(["man", "--warnings", "-l", "-P", "cat",
                          os.path.join(copy, os.path.basename(page))], env=env)
        for result in (shown, direct):
            if result.stderr:
                errors.append(f"man under {locale} warns about {page} (a line too long "
                              f"to break?):\n{result.stderr.decode(errors='replace')}")

    errors += loader_errors(root)

    errors += japanese_blank_errors(root, source_dir)

    removed = dpkg(root, "--purge", "zorv")
    if removed.returncode != 0 or removed.stderr:
        errors.append(f"dpkg --purge failed or warned:\n{removed.stderr.decode(errors='replace')}")
    state = run(["dpkg-query", f"--admindir={admin}", "-W", "-f", "${db:Status-Status}", "zorv"],
                text=True)
    if state.stdout.strip() not in ("", "not-installed"):
        errors.append(f"after the purge the scratch database says {state.stdout.strip()!r}")
    left = []
    for folder, _, names in os.walk(root):
        if os.path.commonpath([folder, admin]) == admin:
            continue
        left += [os.path.relpath(os.path.join(folder, name), root) for name in names]
    if left:
        errors.append(f"left behind after the purge: {sorted(left)}")
    return errors


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    package, source_dir, version = os.path.abspath(argv[1]), argv[2], argv[3]
    for tool in ["dpkg", "dpkg-deb", "dpkg-query", "man", "tar"]:
        if shutil.which(tool) is None:
            print(f"{tool} not found: run tools/install-deps", file=sys.stderr)
            return 1
    if not os.path.exists(BASH_COMPLETION):
        print(f"{BASH_COMPLETION} not found: run tools/install-deps", file=sys.stderr)
        return 1
    machine_before = os.path.lexists("/usr/bin/zorv"), run(["dpkg-query", "-W", "zorv"]).stdout
    errors = (field_errors(package, version) + content_errors(package, source_dir) +
              licence_errors(package, source_dir))
    with tempfile.TemporaryDirectory(prefix="zorv-root-") as root:
        errors += scratch_errors(package, root, source_dir)
    if (os.path.lexists("/usr/bin/zorv"), run(["dpkg-query", "-W", "zorv"]).stdout) != machine_before:
        errors.append("the machine's own /usr/bin/zorv or dpkg database changed")
    for error in errors:
        print(error)
    print(f"{os.path.basename(package)}: {'wrong' if errors else 'good'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

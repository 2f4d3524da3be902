"""What DOS makes of a file name, for the checks of the DOS releases."""

import re

# Characters DOS allows in a short name besides letters and digits.
_NAME_CHARS = r"[A-Z0-9!#$%&'()\-@^_`{}~]"
_SHORT_NAME = re.compile(rf"^{_NAME_CHARS}{{1,8}}(\.{_NAME_CHARS}{{1,3}})?$")
_DEVICES = {"CON", "PRN", "AUX", "NUL", "CLOCK$"} | {f"COM{n}" for n in range(1, 10)} | {
    f"LPT{n}" for n in range(1, 10)}


def is_short_name(name):
    """Returns whether `name` is one upper-case 8.3 name that is not a device."""
    return bool(_SHORT_NAME.match(name)) and name.split(".")[0] not in _DEVICES


def bad_components(path):
    """Returns the components of a /-separated `path` that are not 8.3 names."""
    return [part for part in path.split("/") if not is_short_name(part)]


# Names the check must accept and refuse; a rule that lets everything
# through fails here first.
SELF_TEST = {
    "ZORV.EXE": True, "APPINFO": True, "A": True, "README": True, "X.C": True,
    "ZORV_1.TXT": True, "ZORVLONG.TXT": True, "zorv.exe": False, "Zorv.Exe": False, "LONGNAME1.TXT": False,
    "A.TEXT": False, "CON": False, "NUL.TXT": False, "A B.TXT": False, ".TXT": False,
    "A..TXT": False, "A.": False, "": False, "A+B.TXT": False, "A.B.C": False,
}


def self_test():
    """Returns the names the check judges wrongly."""
    return [name for name, valid in SELF_TEST.items() if is_short_name(name) != valid]

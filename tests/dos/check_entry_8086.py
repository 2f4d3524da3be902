"""Checks that ZORV.EXE's start code, from the entry point to zorvEntry386,
uses only instructions an 8086 has.

usage: check_entry_8086.py ZORV.EXE ZORV.EXE.map

That code tests the processor and the DOS version and refuses on anything
older, so one 186, 286 or 386 instruction in it would crash the machines it
is there for. objdump -m i8086 decodes later instructions without a word,
so each instruction's bytes are checked against the table of 8086 opcodes
below. The checker is first shown snippets it must refuse (and one it must
accept), so a table that lets everything through fails too.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}

# The 8086's one-byte opcodes. Missing on purpose: 0Fh (a two-byte escape
# from the 286 on), 60h-6Fh (pusha, popa, bound, the FS, GS, operand-size
# and address-size prefixes, push of an immediate, imul by an immediate,
# ins, outs), C0h/C1h (shift by an immediate), C8h/C9h (enter, leave),
# D6h, D8h-DFh (no coprocessor is assumed) and F1h.
OPCODES = (set(range(0x00, 0x0F)) | set(range(0x10, 0x60)) | set(range(0x70, 0xC0))
           | {0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF}
           | set(range(0xD0, 0xD6)) | {0xD7} | set(range(0xE0, 0xF1)) | set(range(0xF4, 0x100)))
OPCODES -= PREFIXES

# Opcodes whose ModRM reg field picks the instruction: the reg values the
# 8086 has. 8Ch/8Eh with reg 4 or 5 move FS or GS.
REG_FIELDS = {
    0x8C: {0, 1, 2, 3},
    0x8E: {0, 2, 3},
    0x8F: {0},
    0xC6: {0},
    0xC7: {0},
    0xD0: {0, 1, 2, 3, 4, 5, 7},
    0xD1: {0, 1, 2, 3, 4, 5, 7},
    0xD2: {0, 1, 2, 3, 4, 5, 7},
    0xD3: {0, 1, 2, 3, 4, 5, 7},
    0xF6: {0, 2, 3, 4, 5, 6, 7},
    0xF7: {0, 2, 3, 4, 5, 6, 7},
    0xFE: {0, 1},
    0xFF: {0, 1, 2, 3, 4, 5, 6},
}

LINE = re.compile(r"^\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} )+)\s*(.*)$")


def find_tool(name):
    path = shutil.which(name)
    if path is None:
        raise SystemExit(f"{name} not found: install the Debian package binutils")
    return path


def disassemble(blob, start, stop):
    """Returns [(address, bytes, text)] for blob[start:stop] as 8086 code."""
    with tempfile.NamedTemporaryFile(suffix=".bin") as handle:
        handle.write(blob)
        handle.flush()
        listing = subprocess.run(
            [find_tool("objdump"), "-D", "-b", "binary", "-m", "i8086",
             f"--start-address={start}", f"--stop-address={stop}", handle.name],
            capture_output=True, text=True, check=True).stdout
    instructions = []
    for line in listing.splitlines():
        match = LINE.match(line)
        if match is None:
            continue
        address = int(match.group(1), 16)
        raw = bytes(int(byte, 16) for byte in match.group(2).split())
        text = match.group(3).strip()
        if instructions and not text and address == instructions[-1][0] + len(instructions[-1][1]):
            # objdump continues a long instruction's bytes on a second line.
            previous = instructions.pop()
            instructions.append((previous[0], previous[1] + raw, previous[2]))
            continue
        instructions.append((address, raw, text))
    return instructions


def refusal(raw):
    """Returns why `raw` (one instruction) is not 8086 code, or None."""
    at = 0
    while at < len(raw) and raw[at] in PREFIXES:
        at += 1
    if at == len(raw):
        return "a prefix with no instruction"
    opcode = raw[at]
    if opcode == 0x66:
        return "operand-size prefix 66h"
    if opcode == 0x67:
        return "address-size prefix 67h"
    if opcode not in OPCODES:
        return f"opcode {opcode:02X}h"
    if opcode in REG_FIELDS:
        if at + 1 >= len(raw):
            return f"opcode {opcode:02X}h without its ModRM byte"
        reg = (raw[at + 1] >> 3) & 7
        if reg not in REG_FIELDS[opcode]:
            return f"opcode {opcode:02X}h /{reg}"
    return None


def check_code(instructions, stop):
    """Returns the errors for a decoded range that must end at `stop`."""
    errors = []
    for address, raw, text in instructions:
        reason = refusal(raw)
        if reason is not None:
            errors.append(f"{address:04X}h {raw.hex(' ')}  {text}: {reason}")
    if instructions:
        last_address, last_raw, _ = instructions[-1]
        if last_address + len(last_raw) != stop:
            errors.append(f"the decoded code ends at {last_address + len(last_raw):04X}h, "
                          f"not at the end mark {stop:04X}h")
    return errors


# Snippets the checker must refuse, each with the reason it must give, and
# one it must accept: the instructions a careless edit would bring in.
SELF_TEST = [
    ("movl $0xFFFC, %esp", "operand-size prefix 66h"),
    ("mov (%esi), %al", "address-size prefix 67h"),
    ("pusha", "opcode 60h"),
    ("push $0x1234", "opcode 68h"),
    ("push $4", "opcode 6Ah"),
    ("shl $4, %ax", "opcode C1h"),
    ("shr $2, %cl", "opcode C0h"),
    ("movzbw %al, %ax", "opcode 0Fh"),
    ("leave", "opcode C9h"),
    ("mov %fs, %ax", "opcode 8Ch /4"),
    ("mov %ax, %gs", "opcode 8Eh /5"),
    ("pushfl", "operand-size prefix 66h"),
    ("shl $1, %ax\n shl %cl, %ax\n rep stosb\n pushf\n popf\n int $0x21\n lret\n"
     " mov %ds, %bx\n xchg %ax, %dx\n les (%bx,%si), %di\n", None),
]


def assemble(source, workdir):
    """Returns the bytes of 16-bit `source`, assembled by GNU as."""
    base = os.path.join(workdir, "snippet")
    with open(base + ".s", "w", encoding="ascii") as handle:
        handle.write(".code16\n" + source + "\n")
    subprocess.run([find_tool("as"), "--32", "-o", base + ".o", base + ".s"],
                   check=True, capture_output=True)
    subprocess.run([find_tool("objcopy"), "-O", "binary", "-j", ".text", base + ".o",
                    base + ".bin"], check=True, capture_output=True)
    with open(base + ".bin", "rb") as handle:
        return handle.read()


def self_test():
    errors = []
    with tempfile.TemporaryDirectory(prefix="zorv-8086-") as workdir:
        for source, expected in SELF_TEST:
            blob = assemble(source, workdir)
            found = check_code(disassemble(blob, 0, len(blob)), len(blob))
            if expected is None and found:
                errors.append(f"8086 code refused: {found}")
            if expected is not None and not any(expected in error for error in found):
                errors.append(f"{source!r} not refused as {expected}: {found}")
    return errors


def entry_range(exe, map_text):
    """Returns the file offsets of the entry point and of zorvEntry386."""
    header_paragraphs, = struct.unpack_from("<H", exe, 8)
    ip, cs = struct.unpack_from("<HH", exe, 0x14)
    code = header_paragraphs * 16
    match = re.search(r"^\s+0x([0-9a-f]+)\s+zorvEntry386$", map_text, re.MULTILINE)
    if match is None:
        raise SystemExit("the map file has no zorvEntry386")
    return code + cs * 16 + ip, code + cs * 16 + int(match.group(1), 16)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    errors = self_test()
    if errors:
        print("the checker itself is wrong:\n  " + "\n  ".join(errors))
        return 1
    with open(argv[1], "rb") as handle:
        exe = handle.read()
    with open(argv[2], encoding="latin-1") as handle:
        start, stop = entry_range(exe, handle.read())
    instructions = disassemble(exe, start, stop)
    errors = check_code(instructions, stop)
    # The range must hold the checks themselves, not an empty mark.
    codes = [raw for _, raw, _ in instructions]
    for needed, what in [(b"\x9c", "pushf"), (b"\x9d", "popf"), (b"\xcd\x21", "int 21h")]:
        if needed not in codes:
            errors.append(f"no {what} between the entry point and zorvEntry386")
    for error in errors:
        print(f"ZORV.EXE start code: {error}")
    print(f"ZORV.EXE start code: {len(instructions)} instructions from {start:04X}h to "
          f"{stop:04X}h, {'not all 8086' if errors else 'all 8086'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

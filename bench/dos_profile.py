#!/usr/bin/python3
"""Counts the 16-bit instructions ZORV.EXE (or a .COM floor) executes to
delete a tree, per file and per function of the link map, and the int 21h
calls it makes, by running it in an x86 emulator (python3-unicorn) on a
small DOS of its own: an in-memory FAT-like volume with drive D: and the
services zorv calls. DOSBox runs about one instruction a cycle, so at
3,000 cycles these counts are what zorv's own code costs there.

usage: bench/dos_profile.py [BUILD_DIR] [--program NAME] [--tree DIRSxFILES]
                            [--top N] [--function NAME]

Defaults: BUILD_DIR build, ZORV.EXE run as ZORV /m /r D:\\T (TREEFLR.COM and
FLOOR.COM run as NAME D:\\T), 20 subdirectories of 50 files (0xN: N files
in T itself), the 25 busiest functions. --function prints that function's
code from the map with each instruction's count a file. Debian package:
python3-unicorn.

This is a model of DOS, not DOS: searches return entries in slot order,
"." and ".." first in subdirectories, deleting during a search keeps its
sequence, standard input is the console and no key is waiting, standard
output is a file. Every run must leave T empty, or the script fails.
"""

import argparse
import bisect
import os
import re
import struct
import subprocess
import sys
from collections import Counter

try:
    from unicorn import Uc, UC_ARCH_X86, UC_MODE_16, UC_HOOK_INTR, UC_HOOK_CODE
    from unicorn import x86_const as x86
except ImportError:
    raise SystemExit("needs python3-unicorn (Debian package python3-unicorn)")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PSP = 0x0100       # segment of the program's PSP; the program follows it
ENV = 0x0080       # its environment
DOS_DATA = 0x0070  # the lead-byte table (Shift-JIS) and a drive parameter block
DPB_OFFSET = 0x10
ATTR_DIRECTORY = 0x10


class Entry:
    def __init__(self, name, attributes, parent):
        self.name, self.attributes, self.parent = name, attributes, parent
        self.slots = []  # a directory's entries; None where one was deleted
        self.cluster = 0

    def live(self):
        return [slot for slot in self.slots if slot is not None]


class Volume:
    """Drive D: holding T with `dirs` subdirectories of `files` files each,
    or, with no subdirectories, `files` files in T."""

    def __init__(self, dirs, files):
        self.root = Entry("", ATTR_DIRECTORY, None)
        self.next_cluster = 2
        self.tree = self.mkdir(self.root, "T")
        holders = [self.mkdir(self.tree, f"D{i:02d}") for i in range(dirs)] or [self.tree]
        for holder in holders:
            holder.slots += [Entry(f"F{j:04d}.TXT", 0x20, holder) for j in range(files)]

    def mkdir(self, parent, name):
        directory = Entry(name, ATTR_DIRECTORY, parent)
        directory.cluster = self.next_cluster
        self.next_cluster += 1
        directory.slots = [Entry(".", ATTR_DIRECTORY, directory),
                           Entry("..", ATTR_DIRECTORY, directory)]
        parent.slots.append(directory)
        return directory

    def lookup(self, path):
        """Returns (parent, entry or None) for a path D:\\A\\B."""
        parts = [part for part in path.upper()[2:].split("\\") if part]
        node, parent = self.root, None
        for part in parts:
            if node is None or not node.attributes & ATTR_DIRECTORY:
                return None, None
            parent = node
            if part == "." and node is not self.root:
                continue
            if part == ".." and node is not self.root:
                node = node.parent
                continue
            node = next((slot for slot in node.live() if slot.name == part), None)
        return parent, node


class Dos:
    """The int 21h services the programs call, on a Volume."""

    def __init__(self, emulator, volume):
        self.mu, self.volume = emulator, volume
        self.dta = (PSP, 0x80)
        self.searches = []
        self.calls = Counter()
        self.status = None

    def reg(self, register):
        return self.mu.reg_read(register)

    def set(self, register, value):
        self.mu.reg_write(register, value)

    def text(self, segment, offset):
        data = self.mu.mem_read(segment * 16 + offset, 256)
        return bytes(data[:data.index(0)]).decode("latin-1")

    def carry(self, value):
        flags = self.reg(x86.UC_X86_REG_EFLAGS)
        self.set(x86.UC_X86_REG_EFLAGS, flags | 1 if value else flags & ~1)

    def fail(self, code):
        self.set(x86.UC_X86_REG_AX, code)
        self.carry(True)

    def fill(self, search, position, entry, directory):
        record = bytearray(43)
        struct.pack_into("<HH", record, 0, search, position)
        struct.pack_into("<H", record, 15, directory.cluster)  # DOS 3.10+: the cluster
        record[21] = entry.attributes
        name = entry.name.encode("latin-1")
        record[30:30 + len(name)] = name
        segment, offset = self.dta
        self.mu.mem_write(segment * 16 + offset, bytes(record))

    def search_from(self, search, start):
        directory, mask = self.searches[search]
        for index in range(start, len(directory.slots)):
            entry = directory.slots[index]
            if entry is not None and not (entry.attributes & 0x16 & ~mask):
                self.fill(search, index + 1, entry, directory)
                return True
        return False

    def interrupt(self, _mu, number, _data):
        if number != 0x21:
            raise SystemExit(f"int {number:02X}h")
        ax = self.reg(x86.UC_X86_REG_AX)
        function, al = ax >> 8, ax & 0xFF
        ds, dx = self.reg(x86.UC_X86_REG_DS), self.reg(x86.UC_X86_REG_DX)
        self.calls[function] += 1
        self.carry(False)
        if function == 0x30:
            self.set(x86.UC_X86_REG_AX, 0x0005)  # DOS 5.0
        elif function == 0x0B:
            self.set(x86.UC_X86_REG_AX, ax & 0xFF00)  # no key waiting
        elif function == 0x44:
            if al == 0:  # standard input the console, the rest files
                handle = self.reg(x86.UC_X86_REG_BX)
                self.set(x86.UC_X86_REG_DX, 0x80D3 if handle == 0 else 0x0002)
        elif function == 0x40:
            self.set(x86.UC_X86_REG_AX, self.reg(x86.UC_X86_REG_CX))
        elif function == 0x4C:
            self.status = al
            self.mu.emu_stop()
        elif function == 0x62:
            self.set(x86.UC_X86_REG_BX, PSP)
        elif function in (0x63, 0x32):
            self.set(x86.UC_X86_REG_DS, DOS_DATA)
            self.set(x86.UC_X86_REG_SI if function == 0x63 else x86.UC_X86_REG_BX,
                     0 if function == 0x63 else DPB_OFFSET)
            self.set(x86.UC_X86_REG_AX, ax & 0xFF00)
        elif function == 0x2F:
            self.set(x86.UC_X86_REG_ES, self.dta[0])
            self.set(x86.UC_X86_REG_BX, self.dta[1])
        elif function == 0x1A:
            self.dta = (ds, dx)
        elif function == 0x4E:
            directory_path = self.text(ds, dx).rpartition("\\")[0]
            directory = (self.volume.root if len(directory_path) <= 2
                         else self.volume.lookup(directory_path)[1])
            if directory is None or not directory.attributes & ATTR_DIRECTORY:
                return self.fail(3)
            self.searches.append((directory, self.reg(x86.UC_X86_REG_CX)))
            if not self.search_from(len(self.searches) - 1, 0):
                return self.fail(0x12)
        elif function == 0x4F:
            segment, offset = self.dta
            search, position = struct.unpack("<HH", self.mu.mem_read(segment * 16 + offset, 4))
            if not self.search_from(search, position):
                return self.fail(0x12)
        elif function in (0x41, 0x3A):
            parent, entry = self.volume.lookup(self.text(ds, dx))
            if entry is None:
                return self.fail(2)
            is_directory = bool(entry.attributes & ATTR_DIRECTORY)
            if (function == 0x41) == is_directory or entry.attributes & 1 or \
                    (is_directory and len(entry.live()) > 2):
                return self.fail(5)
            parent.slots[parent.slots.index(entry)] = None
        elif function == 0x43:
            entry = self.volume.lookup(self.text(ds, dx))[1]
            if entry is None:
                return self.fail(2)
            if al == 0:
                self.set(x86.UC_X86_REG_CX, entry.attributes)
            else:
                entry.attributes = entry.attributes & ATTR_DIRECTORY | \
                    self.reg(x86.UC_X86_REG_CX) & 0x27
        elif function == 0x60:
            path = self.text(ds, self.reg(x86.UC_X86_REG_SI)).upper()
            canonical = path[:2] + "\\" + path[2:].lstrip("\\")
            es, di = self.reg(x86.UC_X86_REG_ES), self.reg(x86.UC_X86_REG_DI)
            self.mu.mem_write(es * 16 + di, canonical.encode("latin-1") + b"\0")
        else:
            raise SystemExit(f"int 21h function {function:02X}h is not modelled")


def load(mu, program, arguments):
    """Loads `program` (MZ without relocations, or .COM) behind the PSP;
    returns the segment its code offsets count from."""
    with open(program, "rb") as handle:
        image = handle.read()
    tail = (" " + arguments).encode("latin-1")
    mu.mem_write(PSP * 16, b"\xCD\x20")
    mu.mem_write(PSP * 16 + 0x2C, struct.pack("<H", ENV))
    mu.mem_write(PSP * 16 + 0x80, bytes([len(tail)]) + tail + b"\r")
    mu.mem_write(ENV * 16, b"COMSPEC=C:\\COMMAND.COM\0\0\x01\0C:\\ZORV.EXE\0")
    mu.mem_write(DOS_DATA * 16, bytes([0x81, 0x9F, 0xE0, 0xFC, 0, 0]))
    block = bytearray(0x20)
    struct.pack_into("<H", block, 0x0D, 0x0B20)  # highest cluster: FAT12/16
    mu.mem_write(DOS_DATA * 16 + DPB_OFFSET, bytes(block))
    if image[:2] == b"MZ":
        header = struct.unpack("<14H", image[:28])
        if header[3] != 0:
            raise SystemExit(f"{program}: relocations are not modelled")
        base = PSP + 0x10  # the load module follows the 256-byte PSP
        mu.mem_write(base * 16, image[header[4] * 16:])
        cs, ip, ss, sp = base + header[11], header[10], base + header[7], header[8]
    else:
        base = PSP
        mu.mem_write(PSP * 16 + 0x100, image)
        cs, ip, ss, sp = PSP, 0x100, PSP, 0xFFFE
    for register, value in ((x86.UC_X86_REG_CS, cs), (x86.UC_X86_REG_IP, ip),
                            (x86.UC_X86_REG_SS, ss), (x86.UC_X86_REG_SP, sp),
                            (x86.UC_X86_REG_DS, PSP), (x86.UC_X86_REG_ES, PSP)):
        mu.reg_write(register, value)
    return base, cs * 16 + ip


def map_functions(map_path):
    """Returns [(offset, size, name)] of the code sections in a link map."""
    functions = []
    pending = None
    if not os.path.exists(map_path):
        return functions
    with open(map_path) as handle:
        for line in handle:
            named = re.match(r"^ \.text\.(\S+)\s*$", line)
            placed = re.match(r"^ \.text(?:\.(\S+))?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)", line)
            if named:
                pending = named.group(1)
            elif pending and re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s", line):
                offset, size = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)", line).groups()
                functions.append((int(offset, 16), int(size, 16), pending))
                pending = None
            elif placed:
                functions.append((int(placed.group(2), 16), int(placed.group(3), 16),
                                  placed.group(1) or "text"))
    names = subprocess.run(["c++filt"], input="\n".join(f[2] for f in functions),
                           capture_output=True, text=True, check=False).stdout.split("\n")
    return sorted((offset, size, names[i] if i < len(names) and names[i] else name)
                  for i, (offset, size, name) in enumerate(functions))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--program", default="ZORV.EXE")
    parser.add_argument("--tree", default="20x50")
    parser.add_argument("--top", type=int, default=25)
    parser.add_argument("--function")
    args = parser.parse_args(argv[1:])
    program = os.path.join(args.build_dir, args.program)
    dirs, files = (int(part) for part in args.tree.split("x"))
    arguments = "/m /r D:\\T" if args.program.upper().endswith(".EXE") else "D:\\T"

    volume = Volume(dirs, files)
    mu = Uc(UC_ARCH_X86, UC_MODE_16)
    mu.mem_map(0, 0x100000)
    dos = Dos(mu, volume)
    base, entry = load(mu, program, arguments)
    functions = map_functions(program + ".map") or [(0, 0x10000, "(all)")]
    starts = [offset for offset, _, _ in functions]
    per_address = Counter()

    def count(_mu, address, _size, _data):
        per_address[address - base * 16] += 1

    mu.hook_add(UC_HOOK_INTR, dos.interrupt)
    mu.hook_add(UC_HOOK_CODE, count)
    mu.emu_start(entry, 0xFFFFF)

    left = [entry.name for entry in volume.tree.live() if entry.name not in (".", "..")]
    if dos.status is None or left:
        raise SystemExit(f"{args.program} ended with status {dos.status}, T holds {left[:5]}")
    total_files = max(1, dirs * files if dirs else files)
    total = sum(per_address.values())
    print(f"{args.program} on {dirs} subdirectories of {files} files: status {dos.status}, "
          f"{total:,} instructions, {total / total_files:.1f} a file")
    print("int 21h calls a file: " + ", ".join(
        f"{function:02X}h {number / total_files:.2f}" for function, number in sorted(dos.calls.items())))
    by_function = Counter()
    for offset, number in per_address.items():
        by_function[max(0, bisect.bisect_right(starts, offset) - 1)] += number
    print("\ninstructions a file, by function:")
    for index, number in by_function.most_common(args.top):
        print(f"{number / total_files:8.1f}  {functions[index][2]}")
    if args.function:
        chosen = [f for f in functions if args.function in f[2]]
        if not chosen:
            raise SystemExit(f"no function {args.function} in the map")
        offset, size, name = chosen[0]
        with open(program, "rb") as handle:
            image = handle.read()
        code = os.path.join(os.path.dirname(os.path.abspath(program)), "profile-code.bin")
        with open(code, "wb") as handle:
            # The code segment starts after the header (none for a .COM).
            handle.write(image[struct.unpack("<H", image[8:10])[0] * 16:]
                         if image[:2] == b"MZ" else image)
        listing = subprocess.run(
            ["objdump", "-D", "-b", "binary", "-m", "i8086", "-M", "suffix",
             f"--start-address={offset}", f"--stop-address={offset + size}", code],
            capture_output=True, text=True, check=True).stdout
        os.remove(code)
        print(f"\n{name}, each instruction's count a file:")
        for line in listing.splitlines():
            at = re.match(r"\s*([0-9a-f]+):", line)
            if at:
                print(f"{per_address[int(at.group(1), 16)] / total_files:6.2f} {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

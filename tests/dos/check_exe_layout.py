"""Checks the MZ header cmake/dos.ld writes into ZORV.EXE.

usage: check_exe_layout.py ZORV.EXE

A wrong page count or memory size still loads in DOSBox more often than
not, and a relocation entry would mean the start-up code's assumption
(no segment fix-ups) broke; this reads the header field by field.
"""

import struct
import sys


def check(image):
    errors = []
    (magic, last_page, pages, relocations, header_paragraphs, min_extra, max_extra,
     ss, sp, _checksum, ip, cs, relocation_offset, overlay) = struct.unpack_from(
         "<2s13H", image)
    if magic != b"MZ":
        errors.append(f"magic {magic!r}")
    # The limit the README gives.
    if len(image) > 12288:
        errors.append(f"{len(image)} bytes: must stay within 12 KB")
    if pages != (len(image) + 511) // 512 or last_page != len(image) % 512:
        errors.append(f"pages {pages}/{last_page} do not match {len(image)} bytes")
    if relocations != 0:
        errors.append(f"{relocations} relocation entries")
    if header_paragraphs * 16 > len(image) or header_paragraphs != 2:
        errors.append(f"header of {header_paragraphs} paragraphs")
    if (cs, ip) != (0, 0):
        errors.append(f"entry {cs:04X}:{ip:04X}, expected the start of the code")
    code_start = header_paragraphs * 16
    data_start = code_start + ss * 16
    if not code_start < data_start <= len(image):
        errors.append(f"SS {ss:04X}h puts the data segment outside the image")
    data_in_file = len(image) - data_start
    if data_in_file + min_extra * 16 < 0x10000:
        errors.append(f"memory for {data_in_file} + {min_extra * 16} bytes: "
                      "the data segment needs all 64 KB")
    if max_extra < min_extra:
        errors.append(f"maximum memory {max_extra} below minimum {min_extra}")
    if sp % 2 != 0 or sp < 0xF000:
        errors.append(f"SP {sp:04X}h is not near the top of the data segment")
    if relocation_offset != 0x1C or overlay != 0:
        errors.append(f"relocation table at {relocation_offset:X}h, overlay {overlay}")
    # The data segment begins with a guard so that no object has offset 0,
    # the null pointer.
    if image[data_start:data_start + 8] != bytes(8):
        errors.append("the data segment does not begin with its null guard")
    return errors


def main(argv):
    with open(argv[1], "rb") as handle:
        image = handle.read()
    errors = check(image)
    for error in errors:
        print(f"ZORV.EXE: {error}")
    print(f"ZORV.EXE: {len(image)} bytes, header {'bad' if errors else 'good'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

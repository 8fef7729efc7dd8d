#!/usr/bin/env python3
"""Removes the export directory that GNU ld writes into every DLL, even one
that exports nothing, so that the plug-in carries no export table at all.

Usage: drop_export_directory.py OBJCOPY OBJDUMP DLL
The .edata section is dropped with objcopy, then data directory 0 (exports)
is cleared in the PE optional header.
"""
import struct
import subprocess
import sys


def clear_export_entry(path):
    with open(path, "r+b") as f:
        image = bytearray(f.read())
        nt = struct.unpack_from("<I", image, 0x3C)[0]
        if image[:2] != b"MZ" or image[nt:nt + 4] != b"PE\0\0":
            sys.exit(f"{path}: not a PE image")
        optional = nt + 24
        if struct.unpack_from("<H", image, optional)[0] != 0x10B:
            sys.exit(f"{path}: not a PE32 image")
        directories = optional + 96   # PE32: the data directories follow 96 bytes of fields
        struct.pack_into("<II", image, directories, 0, 0)
        f.seek(0)
        f.write(image)


def main():
    objcopy, objdump, dll = sys.argv[1:4]
    sections = subprocess.run([objdump, "-h", dll],
                              check=True, capture_output=True, text=True).stdout
    if " .edata " in sections:
        subprocess.run([objcopy, "--remove-section=.edata", dll], check=True)
    clear_export_entry(dll)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The version resource of a shipped exe, read from the PE file's resource section as Explorer
reads it: the fixed version numbers, the strings of the U.S. English, Windows-1252 block, and
no other resource (no manifest, no icon).
    check-version.py PATH/TO/PROGRAM.exe VERSION ORIGINAL_FILENAME COPYRIGHT"""
import sys

import pefile

exe, version, original_filename, copyright_line = sys.argv[1:5]
failed = False


def check(description, got, expected):
    global failed
    if got != expected:
        print(f"Test failed: {description}\n  got:      {got!r}\n  expected: {expected!r}")
        failed = True


pe = pefile.PE(exe)
resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
types = [entry.id for entry in resources.entries] if resources else []
check("resource types", types, [pefile.RESOURCE_TYPE["RT_VERSION"]])

fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
numbers = [int(part) for part in version.split(".")]
if fixed is None:
    check("a fixed version block", None, "VS_FIXEDFILEINFO")
else:
    check("fixed file version", [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                                 fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF], numbers)
    check("fixed product version", [fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
                                    fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF],
          numbers)
    check("file type (an application)", fixed.FileType, 1)

strings = {}
translations = []
for info in getattr(pe, "FileInfo", []):
    for block in info:
        if block.Key == b"StringFileInfo":
            for table in block.StringTable:
                check("string table language", table.LangID, b"040904E4")
                strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
        elif block.Key == b"VarFileInfo":
            translations += [var.entry for var in block.Var]
check("translation", translations, [{b"Translation": "0x0409 0x04e4"}])
check("product name", strings.get("ProductName"), "Tarvido")
check("file version", strings.get("FileVersion"), version)
check("product version", strings.get("ProductVersion"), version)
check("copyright", strings.get("LegalCopyright"), copyright_line)
check("original file name", strings.get("OriginalFilename"), original_filename)
check("a description", bool(strings.get("FileDescription")), True)
sys.exit(1 if failed else 0)

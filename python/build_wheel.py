#!/usr/bin/env python3
"""Packs the module, the package and its metadata into a wheel, with no build backend.

The same inputs give the same bytes: the files go in a fixed order, with the date of
SOURCE_DATE_EPOCH (or 1980-01-01, the earliest a zip holds) and fixed modes. The module is
stripped on its way in. The platform tag is the manylinux tag that the module's references to
glibc allow, or linux_ARCH when it needs any library but libc.

  build_wheel.py --module _tarvido.abi3.so --package DIR --readme README.md --license LICENSE
                 --version 3.0.0 --out DIR
"""

import argparse
import base64
import hashlib
import os
import re
import subprocess
import sys
import time
import zipfile

NAME = "tarvido"
SUMMARY = "Spanish DNI check letters and DNI, NIE and NIF checks, from the C library libtarvido"
# The README's section on the package is the project's description.
README_SECTION = "## In Python: the package `tarvido`"
# The oldest glibc that a manylinux tag names on x86_64 and i686.
OLDEST_GLIBC = (2, 5)


def readelf(*arguments):
    return subprocess.run(["readelf", "-W", *arguments], check=True, capture_output=True,
                          text=True).stdout


def needed_libraries(module):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d", module))


def glibc_versions(module):
    """The glibc symbol versions that the module references, as (major, minor) pairs."""
    found = re.findall(r"@GLIBC_(\d+)\.(\d+)", readelf("--dyn-syms", module))
    return sorted({(int(major), int(minor)) for major, minor in found})


def platform_tag(module):
    machine = os.uname().machine
    if needed_libraries(module) != ["libc.so.6"]:
        return "linux_" + machine
    major, minor = max(glibc_versions(module) + [OLDEST_GLIBC])
    return f"manylinux_{major}_{minor}_{machine}"


def description(readme):
    with open(readme, encoding="utf-8") as file:
        text = file.read()
    start = text.index(README_SECTION)
    end = text.find("\n## ", start + len(README_SECTION))
    return text[start:end if end >= 0 else len(text)].strip() + "\n"


def metadata(version, readme):
    headers = [
        ("Metadata-Version", "2.1"),
        ("Name", NAME),
        ("Version", version),
        ("Summary", SUMMARY),
        ("License", "MIT"),
        ("Classifier", "License :: OSI Approved :: MIT License"),
        ("Classifier", "Programming Language :: C++"),
        ("Classifier", "Programming Language :: Python :: 3 :: Only"),
        ("Classifier", "Operating System :: POSIX :: Linux"),
        ("Classifier", "Typing :: Typed"),
        ("Requires-Python", ">=3.10"),
        ("Description-Content-Type", "text/markdown"),
    ]
    lines = "".join(f"{key}: {value}\n" for key, value in headers)
    return (lines + "\n" + description(readme)).encode("utf-8")


def record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}\n"


def stripped(module, out_dir):
    copy = os.path.join(out_dir, "_tarvido.stripped.so")
    subprocess.run(["strip", "--strip-unneeded", "-o", copy, module], check=True)
    with open(copy, "rb") as file:
        data = file.read()
    os.remove(copy)
    return data


def main():
    parser = argparse.ArgumentParser()
    for option in ("module", "package", "readme", "license", "version", "out"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    tag = "cp310-abi3-" + platform_tag(args.module)
    dist_info = f"{NAME}-{args.version}.dist-info"
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".whl"):
            os.remove(os.path.join(args.out, old))

    # (path in the wheel, bytes, executable)
    files = []
    for name in sorted(os.listdir(args.package)):
        if name.endswith((".py", ".pyi")) or name == "py.typed":
            with open(os.path.join(args.package, name), "rb") as file:
                files.append((f"{NAME}/{name}", file.read(), False))
    files.append((f"{NAME}/_tarvido.abi3.so", stripped(args.module, args.out), True))
    with open(args.license, "rb") as file:
        files.append((f"{dist_info}/LICENSE", file.read(), False))
    files.append((f"{dist_info}/METADATA", metadata(args.version, args.readme), False))
    wheel = (f"Wheel-Version: 1.0\nGenerator: tarvido build_wheel.py\n"
             f"Root-Is-Purelib: false\nTag: {tag}\n")
    files.append((f"{dist_info}/WHEEL", wheel.encode(), False))
    record = "".join(record_line(path, data) for path, data, _ in files)
    record += f"{dist_info}/RECORD,,\n"
    files.append((f"{dist_info}/RECORD", record.encode(), False))

    epoch = max(int(os.environ.get("SOURCE_DATE_EPOCH", "0")), 315532800)
    date = time.gmtime(epoch)[:6]
    path = os.path.join(args.out, f"{NAME}-{args.version}-{tag}.whl")
    with zipfile.ZipFile(path + ".part", "w") as archive:
        for name, data, executable in files:
            info = zipfile.ZipInfo(name, date_time=date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the modes below are read
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            archive.writestr(info, data, compresslevel=9)
    os.replace(path + ".part", path)
    print(f"build_wheel.py: wrote {path}")


if __name__ == "__main__":
    sys.exit(main())

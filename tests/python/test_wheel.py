"""The wheel itself (TARVIDO_WHEEL_DIR holds it): its name and tag, its metadata and RECORD,
a module that needs only libc and glibc symbol versions that its manylinux tag allows, and the
same bytes when packed again.
"""

import base64
import calendar
import csv
import email.parser
import glob
import hashlib
import io
import os
import re
import subprocess
import sys
import unittest
import zipfile

WHEEL_DIR = os.environ["TARVIDO_WHEEL_DIR"]
BUILD_WHEEL = os.environ["TARVIDO_BUILD_WHEEL"]
WORK_DIR = os.environ["TARVIDO_WORK_DIR"]
NAME = re.compile(r"tarvido-3\.0\.0-cp310-abi3-(manylinux_(\d+)_(\d+)_x86_64|linux_x86_64)\.whl")
DIST_INFO = "tarvido-3.0.0.dist-info"


def readelf(*arguments):
    return subprocess.run(["readelf", "-W", *arguments], check=True, capture_output=True,
                          text=True).stdout


class Wheel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wheels = glob.glob(os.path.join(WHEEL_DIR, "*.whl"))
        assert len(wheels) == 1, wheels
        cls.path = wheels[0]
        cls.archive = zipfile.ZipFile(cls.path)
        cls.module = os.path.join(WORK_DIR, "_tarvido.abi3.so")
        with open(cls.module, "wb") as file:
            file.write(cls.archive.read("tarvido/_tarvido.abi3.so"))

    @classmethod
    def tearDownClass(cls):
        cls.archive.close()
        os.remove(cls.module)

    def test_contents(self):
        self.assertRegex(os.path.basename(self.path), NAME)
        self.assertEqual(sorted(self.archive.namelist()), sorted([
            "tarvido/__init__.py", "tarvido/__init__.pyi", "tarvido/py.typed",
            "tarvido/_tarvido.abi3.so", f"{DIST_INFO}/LICENSE", f"{DIST_INFO}/METADATA",
            f"{DIST_INFO}/WHEEL", f"{DIST_INFO}/RECORD"]))
        self.assertEqual(self.archive.testzip(), None)

    def test_metadata(self):
        metadata = email.parser.Parser().parsestr(self.archive.read(f"{DIST_INFO}/METADATA").decode())
        self.assertEqual((metadata["Metadata-Version"], metadata["Name"], metadata["Version"]),
                         ("2.1", "tarvido", "3.0.0"))
        self.assertEqual(metadata["Requires-Python"], ">=3.10")
        self.assertEqual(metadata["License"], "MIT")
        self.assertIn("DNI", metadata["Summary"])
        description = metadata.get_payload()
        self.assertTrue(description.startswith("## In Python: the package `tarvido`\n"))
        self.assertIn("pip install ./tarvido-3.0.0-cp310-abi3-", description)
        self.assertIn("check_series", description)
        wheel = email.parser.Parser().parsestr(self.archive.read(f"{DIST_INFO}/WHEEL").decode())
        tag = NAME.fullmatch(os.path.basename(self.path)).group(1)
        self.assertEqual(wheel.get_all("Tag"), [f"cp310-abi3-{tag}"])
        self.assertEqual(wheel["Root-Is-Purelib"], "false")

    def test_record_hashes_every_file(self):
        record = self.archive.read(f"{DIST_INFO}/RECORD").decode()
        listed = {}
        for path, digest, size in csv.reader(io.StringIO(record)):
            listed[path] = (digest, size)
        self.assertEqual(set(listed), set(self.archive.namelist()))
        self.assertEqual(listed.pop(f"{DIST_INFO}/RECORD"), ("", ""))
        for path, (digest, size) in listed.items():
            data = self.archive.read(path)
            expected = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            self.assertEqual((digest, size), ("sha256=" + expected.decode(), str(len(data))), path)

    def test_module_needs_only_libc(self):
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d", self.module))
        self.assertEqual(needed, ["libc.so.6"])
        symbols = readelf("--dyn-syms", self.module)
        versions = set(re.findall(r"@([A-Z]+)_[0-9.]+", symbols))
        self.assertEqual(versions, {"GLIBC"})
        # The tag allows every glibc version the module asks for, and names the newest of them.
        newest = max(tuple(map(int, v)) for v in re.findall(r"@GLIBC_(\d+)\.(\d+)", symbols))
        tag = NAME.fullmatch(os.path.basename(self.path))
        self.assertEqual((int(tag.group(2)), int(tag.group(3))), max(newest, (2, 5)))
        defined = {line.split()[-1] for line in symbols.splitlines()
                   if re.search(r"\s(FUNC|OBJECT)\s+GLOBAL\s+DEFAULT\s+\d+\s", line)}
        self.assertEqual(defined, {"PyInit__tarvido"})
        self.assertNotIn(".debug_info", readelf("-S", self.module))

    def test_packed_again_the_same_bytes(self):
        out = os.path.join(WORK_DIR, "again")
        source = os.path.join(WORK_DIR, "source")
        os.makedirs(source, exist_ok=True)
        unpacked = {}
        for name in ("__init__.py", "__init__.pyi", "py.typed"):
            unpacked[name] = self.archive.read("tarvido/" + name)
            with open(os.path.join(source, name), "wb") as file:
                file.write(unpacked[name])
        readme = os.path.join(WORK_DIR, "README.md")
        with open(readme, "w", encoding="utf-8") as file:
            description = email.parser.Parser().parsestr(
                self.archive.read(f"{DIST_INFO}/METADATA").decode()).get_payload()
            file.write("# Tarvido\n\n" + description + "\n## Layout\n")
        license_path = os.path.join(WORK_DIR, "LICENSE")
        with open(license_path, "wb") as file:
            file.write(self.archive.read(f"{DIST_INFO}/LICENSE"))
        # The stripped module strips to itself.
        date = self.archive.getinfo("tarvido/py.typed").date_time
        epoch = calendar.timegm(date + (0, 0, 0))
        subprocess.run([sys.executable, BUILD_WHEEL, "--module", self.module, "--package", source,
                        "--readme", readme, "--license", license_path, "--version", "3.0.0",
                        "--out", out], check=True, capture_output=True,
                       env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
        again = glob.glob(os.path.join(out, "*.whl"))
        with open(again[0], "rb") as new, open(self.path, "rb") as old:
            self.assertEqual(new.read(), old.read())


if __name__ == "__main__":
    unittest.main()

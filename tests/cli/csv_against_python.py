#!/usr/bin/env python3
"""Generated CSV files through `tarvido-cli --check --column`, compared with Python's csv module.

Each file mixes delimiters, quoted and odd fields, line breaks inside quotes, LF, CRLF and CR
line ends, short and empty rows, a byte-order mark or none, in UTF-8 or Windows-1252. Python's
reader (default dialect, the file opened with newline="") says where each record ends and
what its fields are; the output must be the input byte for byte, with four fields before each
record's line end (after the empty fields that a short record lacks; none on an empty line),
and those fields must be what `tarvido-cli --check` says of the field.

    csv_against_python.py PATH/TO/tarvido-cli [FILES]
"""
import csv
import io
import os
import random
import re
import subprocess
import sys

CLI = sys.argv[1]
FILES = int(sys.argv[2]) if len(sys.argv) > 2 else 60
csv.field_size_limit(sys.maxsize)

IDS = ["12345678Z", "x-2482300-w", "B12345674", "12345678A", "K1234567L", "1.234.567-l",
       "B1234567D", "ES12345678Z", " 12345678 z ", "", "1234567", "Y1234567X", "\u00a012345678Z",
       "12\u2013345678Z", "1234\u20ac5678Z"]
PIECES = ["a", "Z", "7", " ", '"', '""', "\r", "\n", "\r\n", ",", ";", "\t", "\u00e9", "\u00f1",
          "\u00ba", "\u20ac", "Garc\u00eda", "C/ Mayor 1"]
LINE_ENDS = ["\n", "\r\n", "\r"]


def random_text(rng, delimiter):
    if rng.random() < 0.5:
        return rng.choice(IDS)
    return "".join(rng.choice(PIECES + [delimiter]) for _ in range(rng.randrange(0, 8)))


def field_bytes(rng, text, delimiter):
    """A field as a writer or a person might put it: quoted when it must be, or by choice, or
    oddly: text after the closing quote, a blank before the opening one."""
    must = any(c in text for c in (delimiter, '"', "\r", "\n"))
    quoted = '"' + text.replace('"', '""') + '"'
    roll = rng.random()
    if must or roll < 0.2:
        if roll < 0.05:
            return quoted + rng.choice(["x", " ", "7"])
        return quoted
    if roll < 0.25 and text and not text.startswith('"'):
        return text + '"'  # a quote inside an unquoted field
    if roll < 0.3:
        return " " + quoted
    return text


def random_file(rng):
    delimiter = rng.choice([",", ";", "\t", "|"])
    encoding = rng.choice(["utf-8", "utf-8-sig", "cp1252"])
    names = ["Nombre", " NIF ", "Direcci\u00f3n", "tel\u00e9fono"][: rng.randrange(2, 5)]
    records = [delimiter.join(names)]
    for _ in range(rng.randrange(1, 300)):
        roll = rng.random()
        if roll < 0.03:
            records.append("")  # an empty line
            continue
        count = rng.randrange(1, len(names) + 1) if roll < 0.15 else len(names) + (roll > 0.97)
        fields = [random_text(rng, delimiter) for _ in range(count)]
        if rng.random() < 0.01:
            # Long enough to span the reader's blocks, and the field checker's.
            fields[min(1, count - 1)] = "1234" + " " * rng.randrange(5000, 90000) + "5678Z"
        records.append(delimiter.join(field_bytes(rng, f, delimiter) for f in fields))
    if rng.random() < 0.05:
        records.insert(0, "")  # an empty line before the header
    line_end = rng.choice(LINE_ENDS)
    text = "".join(r + (line_end if rng.random() < 0.9 else rng.choice(LINE_ENDS)) for r in records)
    if rng.random() < 0.3:
        text = text.rstrip("\r\n")
    return text.encode(encoding), delimiter, encoding


def lines_with_ends(data):
    """The input's lines as Python splits them with newline="": each as (text end, line end)."""
    return [(m.start(2), m.end(2)) for m in re.finditer(rb"([^\r\n]*)(\r\n|\r|\n|$)", data)
            if m.end() > m.start() or m.start() < len(data)]


def check_verdicts(fields, raw):
    """What `tarvido-cli --check` says of each field, as the four CSV fields."""
    verdicts = []
    for start in range(0, len(fields), 200):
        chunk = fields[start:start + 200]
        run = subprocess.run([CLI, "--check"] + (["--raw"] if raw else []) + ["--"] + chunk,
                             stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"))
        assert run.returncode in (0, 1), run
        for line in run.stdout.decode("ascii").splitlines():
            check, kind, normal, reason = line.split("\t")
            verdicts.append([check] + ["" if f == "-" else f for f in (kind, normal, reason)])
    assert len(verdicts) == len(fields)
    return verdicts


def expected_output(data, encoding, delimiter, column, header):
    """As a spreadsheet or pandas reads the file: empty lines are no records and get nothing; the
    first record that is not empty (the header, if there is one) sets the width, and a shorter
    record gets the empty fields that it lacks before the four."""
    reader = csv.reader(io.TextIOWrapper(io.BytesIO(data), encoding=encoding, newline=""),
                        delimiter=delimiter)
    rows, ends = [], []
    for row in reader:
        rows.append(row)
        ends.append(reader.line_num)
    raw = encoding == "cp1252"
    filled = [i for i, r in enumerate(rows) if r]
    first = filled[0] if filled else len(rows)
    width = len(rows[first]) if filled else 0
    data_rows = [i for i in filled if not (header and i == first)]
    checked = [rows[i][column] for i in data_rows if len(rows[i]) > column]
    checked_bytes = [f.encode(encoding.replace("-sig", "")) for f in checked]
    verdicts = iter(check_verdicts([os.fsdecode(f) for f in checked_bytes], raw))
    lines = lines_with_ends(data)
    out, start, valid = b"", 0, True
    for i, row in enumerate(rows):
        text_end, line_end = lines[ends[i] - 1]
        added = []
        if not row:
            pass
        elif header and i == first:
            added = ["check", "kind", "normal", "reason"]
        elif len(row) > column:
            added = next(verdicts)
        else:
            added = ["invalid", "", "", "missing-field"]
        valid = valid and (not added or added[0] in ("valid", "check"))
        pad = delimiter * (width - len(row)) if added and len(row) < width else ""
        joined = (pad + delimiter + delimiter.join(added)).encode("ascii") if added else b""
        out += data[start:text_end] + joined
        out += data[text_end:line_end]
        start = line_end
    assert start == len(data), "Python's records cover the input"
    return out, 0 if valid else 1


def main():
    rng = random.Random(17)
    for number in range(FILES):
        data, delimiter, encoding = random_file(rng)
        header = 0 if rng.random() < 0.2 else 1
        column = rng.randrange(0, 3)
        arguments = ["--check", "--column=%d" % (column + 1)]
        if header and column == 1 and rng.random() < 0.5:
            arguments = ["--check", "--column=nif"]  # the header says " NIF "
        if not header:
            arguments.append("--no-header")
        if delimiter == "|" or rng.random() < 0.3:
            arguments.append("--delimiter=" + ("tab" if delimiter == "\t" else delimiter))
        if encoding == "cp1252":
            arguments.append("--raw")
        expected, status = expected_output(data, encoding, delimiter, column, header)
        run = subprocess.run([CLI] + arguments, input=data, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"))
        what = "file %d (%s, %r, %s)" % (number, encoding, delimiter, " ".join(arguments))
        if run.stdout != expected:
            at = next((i for i, (a, b) in enumerate(zip(run.stdout, expected)) if a != b),
                      min(len(run.stdout), len(expected)))
            sys.exit("%s: output differs at byte %d: got %r, expected %r" %
                     (what, at, run.stdout[max(0, at - 40):at + 40],
                      expected[max(0, at - 40):at + 40]))
        if run.returncode != status:
            sys.exit("%s: status %d, expected %d: %s" % (what, run.returncode, status, run.stderr))
    print("%d files agree with Python's csv module" % FILES)


main()

#!/usr/bin/env python3
"""What people write today for `tarvido-cli --check --column=COL`: Python's csv module and a
letter check of its own. Reads CSV on standard input and writes each row with four fields more.

    csv_check.py COL DELIMITER < in.csv > out.csv
"""
import csv
import sys

LETTERS = "TRWAGMYFPDXBNJZSQVHLCKE"
CONTROL_LETTERS = "JABCDEFGHI"
DROPPED = str.maketrans("", "", " -.\u00a0\u2013\u2014")


def verdict(text):
    normal = text.translate(DROPPED).upper()
    while normal.startswith("ES"):
        normal = normal[2:]
    if len(normal) == 8 and normal[:7].isdigit() and not normal[7].isdigit():
        normal = "0" + normal
    if not normal:
        return ["invalid", "", "", "empty"]
    if not normal[1:-1].isdigit() or not normal[1:-1].isascii():
        return ["invalid", "", "", "bad-characters"]
    if len(normal) != 9:
        return ["invalid", "", "", "wrong-length"]
    first, digits, last = normal[0], normal[1:8], normal[8]
    if first.isdigit():
        kind, number = "dni", int(normal[:8])
    elif first in "XYZ":
        kind, number = "nie", int(str("XYZ".index(first)) + digits)
    elif first in "KLM":
        kind, number = "klm", int(digits)
    elif first in "ABCDEFGHJNPQRSUVW":
        total = sum(int(d) for d in digits[1::2])
        total += sum(sum(divmod(2 * int(d), 10)) for d in digits[::2])
        control = (10 - total % 10) % 10
        if last not in (str(control), CONTROL_LETTERS[control]):
            return ["invalid", "", "", "wrong-check-character"]
        return ["valid", "entity", normal, ""]
    else:
        return ["invalid", "", "", "bad-first-character"]
    if last != LETTERS[number % 23]:
        return ["invalid", "", "", "wrong-check-character"]
    return ["valid", kind, normal, ""]


def main():
    column, delimiter = int(sys.argv[1]) - 1, sys.argv[2]
    reader = csv.reader(sys.stdin, delimiter=delimiter)
    writer = csv.writer(sys.stdout, delimiter=delimiter, lineterminator="\r\n")
    header = next(reader)
    writer.writerow(header + ["check", "kind", "normal", "reason"])
    for row in reader:
        added = verdict(row[column]) if column < len(row) else ["invalid", "", "", "missing-field"]
        writer.writerow(row + added)


sys.stdin.reconfigure(newline="")
sys.stdout.reconfigure(newline="")
main()

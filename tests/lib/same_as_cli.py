#!/usr/bin/env python3
"""The C program over tarvido.h, linked to the static and to the shared library, against
tarvido-cli on one corpus: entries, identifiers (lenient and strict), each in UTF-8 and in
Windows-1252, and generated identifiers of each kind and seed; from one thread and from eight.

Usage: same_as_cli.py TARVIDO_CLI ANSWERS_STATIC ANSWERS_SHARED
"""
import random
import subprocess
import sys

# Pieces that lines are made of: what the rules read, what they drop, and bytes that UTF-8 and
# Windows-1252 read differently (a valid sequence, a lone lead or continuation byte, a
# surrogate, a character that Windows-1252 lacks).
NUMBER_PIECES = [bytes([c]) for c in b"0123456789"] * 4 + [
    b" ", b"+", b"-", b"$", b"x", b"X", b"a", b"F", b"\t", b"\x00", b"\r", b"\xa0",
    b"\xc2\xa0", b"\xc3\xa9", b"\xe9", b"\xe2\x82\xac", b"\x80", b"\xc3", b"\xed\xa0\x80",
    b"\xf0\x9f\x98\x80", b"\xf4\x90\x80\x80",
]
SEPARATORS = [b" ", b"-", b".", b"\xa0", b"\xc2\xa0", b"\x96", b"\xe2\x80\x93", b"\x97",
              b"\xe2\x80\x94", b"\t", b"_", b"\x00", b"\xc3\xa9"]
KINDS = ["dni", "nie", "klm", "entity"]
SEEDS = ["0", "1", "22", "18446744073709551615"]


def run(command, data=b"", statuses=(0,)):
    done = subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode not in statuses or done.stderr:
        sys.exit(f"{command[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return done.stdout


def entry_corpus(rng):
    # The window's cases first, then lines drawn from the pieces.
    lines = [b"12345678", b"1234567", b"00000000", b"0000023", b"99999999", b"$BC614E",
             b"0xBC614E", b" 1234567", b"+1234567", b"-1234567", b"-2147483648"[:8], b"123456",
             b"123456789", b"", b"1234567a", b"1234567 ", b"        ", b"abcdefghi",
             b"1234567\x00", b"\x00", b"12345\xc3\xa9", b"123456\xc3\xa9", b"1234567\xe9"]
    for _ in range(4000):
        lines.append(b"".join(rng.choice(NUMBER_PIECES) for _ in range(rng.randint(0, 11))))
    for _ in range(500):
        lines.append(b"%08d" % rng.randrange(100000000))
    return lines


def identifier_corpus(cli, rng):
    ids = []
    for kind in KINDS:
        ids += run([cli, "--generate=300", f"--kind={kind}", "--seed=7"]).split(b"\n")[:-1]
    lines = [b"", b"ES", b"es 12345678z", b"1234567L", b"12345678Z\x00", b"X2482300W",
             b"B1234567D", b"H0000001H", b"\xa0" * 70 + b"12345678Z",
             b"\xc2\xa0" * 70 + b"12345678Z", b"\xc3\xa9" * 70 + b"12345678Z"]
    for id in ids:
        lines.append(id)
        text = bytearray(id)
        change = rng.randrange(6)
        if change == 0:
            text = text.lower()
        elif change == 1:
            position = rng.randrange(len(text))
            text[position] = rng.choice(b"0123456789ABCDEFGHJKLMNPQRSTUVWXYZ")
        elif change == 2:
            text = bytearray(rng.choice([b"ES", b"es", b"E-S "])) + text
        elif change == 3 and text[:1] == b"0":
            text = text[1:]
        for _ in range(rng.randrange(4)):
            position = rng.randrange(len(text) + 1)
            text[position:position] = rng.choice(SEPARATORS)
        if rng.randrange(20) == 0:
            # Past the blocks in which UTF-8 text is decoded.
            text = bytearray(rng.choice(SEPARATORS[:5]) * rng.randint(30, 90)) + text
        lines.append(bytes(text))
    for _ in range(1000):
        lines.append(b"".join(rng.choice(NUMBER_PIECES + SEPARATORS) for _ in range(rng.randint(0, 12))))
    return lines


def main():
    cli, programs = sys.argv[1], sys.argv[2:]
    rng = random.Random(22)
    entries = b"\n".join(entry_corpus(rng)) + b"\n"
    identifiers = b"\n".join(identifier_corpus(cli, rng)) + b"\n"
    # (what, tarvido-cli's arguments, the program's arguments, standard input)
    jobs = []
    for encoding, flag in (("--encoding=utf-8", []), ("--raw", ["cp1252"])):
        jobs.append((f"entries {encoding}", [encoding], ["entry"] + flag, entries))
        jobs.append((f"check {encoding}", ["--check", encoding], ["check"] + flag, identifiers))
        jobs.append((f"check --strict {encoding}", ["--check", "--strict", encoding],
                     ["check", "strict"] + flag, identifiers))
    for kind in KINDS:
        for seed in SEEDS:
            jobs.append((f"generate {kind} {seed}", ["--generate=500", f"--kind={kind}", f"--seed={seed}"],
                         ["generate", kind, seed, "500"], b""))
    failures = 0
    for what, cli_arguments, arguments, data in jobs:
        # tarvido-cli's status is 1 when some entry or identifier got no answer it likes.
        expected = run([cli] + cli_arguments, data, (0, 1))
        if len(expected) == 0:
            sys.exit(f"{what}: tarvido-cli printed nothing")
        for program in programs:
            for threads in ("--threads=1", "--threads=8"):
                got = run([program, threads] + arguments, data)
                if got != expected:
                    failures += 1
                    got_lines, expected_lines = got.split(b"\n"), expected.split(b"\n")
                    first = next((i for i, (g, e) in enumerate(zip(got_lines, expected_lines)) if g != e),
                                 min(len(got_lines), len(expected_lines)))
                    line = data.split(b"\n")[first] if data else b""
                    print(f"FAIL {what}, {program} {threads}: line {first + 1} {line!r}: "
                          f"got {got_lines[first:first + 1]!r}, tarvido-cli {expected_lines[first:first + 1]!r}")
    print(f"{len(jobs)} jobs, {failures} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

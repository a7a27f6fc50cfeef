#!/usr/bin/python3
"""Each function of a database extension against tarvido-cli --check, lenient and strict, on
tens of thousands of identifiers and variants of them, and on random text.

  against_cli.py postgresql TARVIDO_CLI      (PGHOST and the rest name a server and database
                                               where the extension is created)
  against_cli.py sqlite TARVIDO_CLI MODULE   (Python's sqlite3 module loads MODULE)
"""
import os
import random
import sqlite3
import subprocess
import sys

KINDS = ("dni", "nie", "klm", "entity")
SEPARATORS = ("-", " ", ".", "\u00a0", "\u2013", "\u2014")
ALPHABET = ("0123456789" * 4 + "XYZKLMABCDEFGHJNPQRSUVWtrwagmyfpdxbnjzsqvhlcke"
            + " -.\t\u00a0\u2013\u2014\u00d1\u00e7\u20ac\uff11\u3042?*")


def generated(cli, kind, count, seed):
    output = subprocess.run([cli, f"--generate={count}", f"--kind={kind}", f"--seed={seed}"],
                            check=True, capture_output=True, text=True).stdout
    return output.split()


def variants(identifier, draw):
    """Spellings that tarvido-cli may accept, and near misses that it refuses."""
    yield identifier
    yield identifier.lower()
    yield "ES" + identifier
    yield "es " + identifier.lower()
    separator = draw.choice(SEPARATORS)
    yield identifier[:-1] + separator + identifier[-1]
    yield identifier[:1] + separator + identifier[1:5] + separator + identifier[5:]
    if identifier.startswith("0"):
        yield identifier[1:]
    place = draw.randrange(len(identifier))
    yield identifier[:place] + draw.choice(ALPHABET) + identifier[place + 1:]
    yield identifier[:-1] + draw.choice("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")
    yield identifier[:place] + identifier[place + 1:]
    yield identifier + draw.choice(ALPHABET)
    yield draw.choice("IOUÑ9") + identifier[1:]


def random_text(draw):
    size = draw.choice((0, 1, 5, 8, 9, 10, 11, 12, 20)) if draw.random() < 0.7 else draw.randrange(300)
    return "".join(draw.choice(ALPHABET) for _ in range(size))


def corpus(cli):
    draw = random.Random(24)
    texts = []
    for kind in KINDS:
        for identifier in generated(cli, kind, 2500, 24):
            texts.extend(variants(identifier, draw))
    texts.extend(random_text(draw) for _ in range(5000))
    # And a few long ones.
    texts.extend("".join(draw.choice(ALPHABET) for _ in range(size)) for size in (1000, 65537, 300000))
    return texts


def cli_verdicts(cli, lines, strict):
    """tarvido-cli --check's verdict on each line: (valid, kind, normal, reason)."""
    arguments = [cli, "--check"] + (["--strict"] if strict else [])
    data = b"".join(line + b"\n" for line in lines)
    output = subprocess.run(arguments, input=data, capture_output=True,
                            env=dict(os.environ, LC_ALL="C.UTF-8")).stdout.decode()
    verdicts = []
    for line in output.splitlines():
        check, kind, normal, reason = line.split("\t")
        valid = check == "valid"
        verdicts.append((valid, kind if valid else None, normal if valid else None,
                         None if valid else reason))
    if len(verdicts) != len(lines):
        sys.exit(f"tarvido-cli gave {len(verdicts)} verdicts for {len(lines)} lines")
    return verdicts


# Per text: nif_valid, nif_reason, nif_normal, nif_kind, then nif_valid and nif_reason strict.
def expected_rows(lenient, strict):
    return [(l[0], l[3], l[2], l[1], s[0], s[3]) for l, s in zip(lenient, strict)]


def copy_text(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def postgresql_rows(texts):
    """The functions' answers from the server, and the nif type's text and kind."""
    psql = ["/usr/lib/postgresql/15/bin/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1"]
    data = "".join(f"{i}\t{copy_text(text)}\n" for i, text in enumerate(texts))
    script = """
CREATE TEMPORARY TABLE corpus (i int, x text);
COPY corpus FROM STDIN;
COPY (SELECT nif_valid(x), nif_reason(x), nif_normal(x), nif_kind(x), nif_valid(x, true),
             nif_reason(x, strict => true),
             CASE WHEN nif_valid(x) THEN x::nif::text END,
             CASE WHEN nif_valid(x) THEN nif_kind(x::nif) END
      FROM corpus ORDER BY i) TO STDOUT;
"""
    with_copy = script.replace("COPY corpus FROM STDIN;", "COPY corpus FROM STDIN;\n" + data + "\\.")
    output = subprocess.run(psql, input=with_copy, capture_output=True, text=True, check=True).stdout
    rows = []
    for line in output.splitlines():
        fields = [None if f == "\\N" else f for f in line.split("\t")]
        valid, reason, normal, kind, strict_valid, strict_reason, cast, cast_kind = fields
        rows.append(((valid == "t", reason, normal, kind, strict_valid == "t", strict_reason),
                     (cast, cast_kind)))
    return rows


def sqlite_rows(module, values):
    connection = sqlite3.connect(":memory:")
    connection.enable_load_extension(True)
    connection.load_extension(module)
    connection.execute("CREATE TABLE corpus (i INTEGER PRIMARY KEY, x)")
    connection.executemany("INSERT INTO corpus VALUES (?, ?)", enumerate(values))
    cursor = connection.execute(
        "SELECT nif_valid(x), nif_reason(x), nif_normal(x), nif_kind(x), nif_valid(x, 1), "
        "nif_reason(x, 1) FROM corpus ORDER BY i")
    return [(bool(v), r, n, k, bool(sv), sr) for v, r, n, k, sv, sr in cursor]


def compare(name, texts, got, wanted):
    faults = [(t, g, w) for t, g, w in zip(texts, got, wanted) if g != w]
    for text, g, w in faults[:20]:
        print(f"Test failed: {name} on {text!r}:\n  got:      {g}\n  expected: {w}")
    print(f"{name}: {len(texts) - len(faults)} of {len(texts)} texts as tarvido-cli --check")
    return not faults


def main():
    database, cli = sys.argv[1], sys.argv[2]
    texts = corpus(cli)
    if database == "postgresql":
        lines = [t.encode() for t in texts]
        wanted = expected_rows(cli_verdicts(cli, lines, False), cli_verdicts(cli, lines, True))
        rows = postgresql_rows(texts)
        ok = compare("postgresql functions", texts, [r[0] for r in rows], wanted)
        valid = [(t, r, w) for t, r, w in zip(texts, rows, wanted) if w[0]]
        ok &= compare("postgresql nif type", [t for t, _, _ in valid], [r[1] for _, r, _ in valid],
                      [(w[2], w[3]) for _, _, w in valid])
    else:
        # SQLite also takes bytes that are not UTF-8 (as blobs), NULs, and numbers, which it
        # reads as their text.
        draw = random.Random(2024)
        values = [t.encode() if i % 7 == 0 else t for i, t in enumerate(texts)]
        for _ in range(3000):
            values.append(bytes(draw.randrange(256) for _ in range(draw.choice((1, 9, 10, 12, 30)))))
        values.extend((12345678, 1234567, 99999999, 0, -12345678, 12345678.5, 1e20))
        # tarvido-cli reads lines: random bytes with a line end in them are left out (the texts
        # have none).
        values = [v for v in values if not isinstance(v, bytes) or (b"\n" not in v and b"\r" not in v)]
        # Python's str(1e20) is not SQLite's text for it: SQLite's own text is what counts.
        connection = sqlite3.connect(":memory:")
        lines = [v if isinstance(v, bytes) else v.encode() if isinstance(v, str)
                 else connection.execute("SELECT CAST(? AS TEXT)", (v,)).fetchone()[0].encode()
                 for v in values]
        wanted = expected_rows(cli_verdicts(cli, lines, False), cli_verdicts(cli, lines, True))
        ok = compare("sqlite functions", values, sqlite_rows(sys.argv[3], values), wanted)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()

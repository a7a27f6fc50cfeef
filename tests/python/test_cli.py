"""The module beside tarvido-cli (TARVIDO_CLI) in a UTF-8 locale: the same answers for tens of
thousands of generated entries and identifiers, lenient and strict, and the same generated
identifiers for each kind and seed.
"""

import os
import random
import subprocess
import unittest

import tarvido

CLI = os.environ["TARVIDO_CLI"]
COUNT = 20_000

# Pieces that texts are made of: what the rules look at, characters that Windows-1252 has and
# lacks, and undecodable bytes as surrogateescape leaves them. The bytes chosen never start a
# UTF-8 sequence, so that joined they stay undecodable for tarvido-cli too.
PIECES = (
    list("0123456789") * 6
    + list("XYZKLMABCDEFGHJNPQRSUVWxyzklmabcdefghjnpqrsuvwTRWAGMIO")
    + [" ", "-", ".", "+", "$", "0x", "0X", "ES", "es", "\t", "_", "/", "\0", "?"]
    + ["\u00a0", "\u2013", "\u2014", "\u00e9", "\u20ac", "\u00d1", "\u00ba"]
    + ["\u0416", "\uff11", "\uff38", "\U0001F600", "\u0661"]
    + ["\udcff", "\udcfe", "\udcc0", "\udcc1", "\udcf8", "\udc80", "\udcbf"]
)


def random_text(rng):
    if rng.random() < 0.3:
        # Near a real identifier: generated, then perhaps disguised or broken.
        text = tarvido.generate_ids(1, kind=rng.choice(["dni", "nie", "klm", "entity"]),
                                    seed=rng.getrandbits(64))[0]
        if rng.random() < 0.3:
            # Another control character: now and then the same control in the other form.
            text = text[:-1] + rng.choice("JABCDEFGHI0123456789")
        if rng.random() < 0.5:
            text = text.lower()
        if rng.random() < 0.5:
            at = rng.randrange(len(text) + 1)
            text = text[:at] + rng.choice(PIECES) + text[at:]
        return text
    return "".join(rng.choice(PIECES) for _ in range(rng.choice([0, 1, 6, 7, 7, 8, 8, 9, 9, 10, 12])))


def corpus(seed):
    rng = random.Random(seed)
    # The first line is plain: bytes at the very start could read as a byte-order mark.
    return ["12345678"] + [random_text(rng) for _ in range(COUNT)]


def run_cli(arguments, texts):
    data = b"".join(text.encode("utf-8", "surrogateescape") + b"\n" for text in texts)
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    result = subprocess.run([CLI, *arguments], input=data, capture_output=True, env=environment)
    if result.returncode not in (0, 1):
        raise AssertionError(f"tarvido-cli {arguments}: status {result.returncode}: {result.stderr}")
    return result.stdout.decode("utf-8").split("\n")[:-1]


class AgainstTheCommandLine(unittest.TestCase):
    def test_entries(self):
        texts = corpus(1)
        shown = run_cli([], texts)
        self.assertEqual(len(shown), len(texts))
        number_message = tarvido.evaluate_entry("x" * 8).output_text
        for text, line in zip(texts, shown):
            entry = tarvido.evaluate_entry(text)
            if entry != (line, line == number_message):
                self.fail(f"{text!r}: {entry}, and tarvido-cli shows {line!r}")

    def test_identifiers(self):
        texts = corpus(2)
        for strict in (False, True):
            lines = run_cli(["--check"] + (["--strict"] if strict else []), texts)
            self.assertEqual(len(lines), len(texts))
            expected = []
            for line in lines:
                verdict, kind, normal, reason = line.split("\t")
                expected.append(tuple([verdict == "valid"] + [None if field == "-" else field
                                                              for field in (kind, normal, reason)]))
            verdicts = tarvido.check_ids(texts, strict=strict)
            self.assertEqual(verdicts, expected)
            singles = [tarvido.check_id(text, strict=strict) for text in texts]
            self.assertEqual(singles, expected)
            self.assertEqual([tarvido.is_valid(text, strict=strict) for text in texts],
                             [verdict[0] for verdict in expected])
            # The corpus must reach every answer, or it proves little.
            self.assertEqual({verdict[3] for verdict in expected} - {None},
                             {"empty", "bad-characters", "wrong-length", "bad-first-character",
                              "wrong-check-character"} | ({"wrong-control-type"} if strict else set()))

    def test_generated_identifiers(self):
        rng = random.Random(3)
        for kind in ("dni", "nie", "klm", "entity"):
            for seed in (0, 1, 42, 2**63, 2**64 - 1, rng.getrandbits(64)):
                with self.subTest(kind=kind, seed=seed):
                    lines = run_cli([f"--generate=2000", f"--kind={kind}", f"--seed={seed}"], [])
                    self.assertEqual(tarvido.generate_ids(2000, kind=kind, seed=seed), lines)

    def test_letters(self):
        rng = random.Random(4)
        numbers = [0, 1, 22, 23, 99999999] + [rng.randrange(100_000_000) for _ in range(5000)]
        lines = run_cli([], [f"{number:08d}" for number in numbers])
        self.assertEqual([tarvido.dni_letter(number) for number in numbers],
                         [line[-1] for line in lines])


if __name__ == "__main__":
    unittest.main()

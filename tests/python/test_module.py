"""The module's own cases: each function's answers, the records, the errors, the batches.

Run by the virtual environment's Python, with only the wheel installed.
"""

import gc
import os
import pickle
import subprocess
import sys
import unittest

import tarvido
from tarvido import Entry, Verdict

LENGTH_MESSAGE = "ocho (o siete) d\u00edgitos! :P"
NUMBER_MESSAGE = "s\u00f3lo n\u00fameros :("


def valid(kind, normal):
    return (True, kind, normal, None)


def invalid(reason):
    return (False, None, None, reason)


class Letters(unittest.TestCase):
    def test_letters(self):
        cases = [
            (0, "T"),
            (12345678, "Z"),
            (23, "T"),
            (22, "E"),
            (2**31, "Y"),
            (2**63, "A"),
            (2**64 - 1, "M"),
            (True, "R"),  # an int, as bool is
        ]
        for number, letter in cases:
            with self.subTest(number=number):
                self.assertEqual(tarvido.dni_letter(number), letter)


class Entries(unittest.TestCase):
    def test_outcomes(self):
        cases = [
            ("12345678", "12345678 Z", False),
            ("1234567", "1234567 L", False),
            ("-1234567", "-1234567 L", False),
            ("$BC614E", "$BC614E Z", False),
            ("12345678\0junk", "12345678 Z", False),  # an entry ends at its first NUL
            ("123", LENGTH_MESSAGE, False),
            ("", LENGTH_MESSAGE, False),
            ("1234567x", NUMBER_MESSAGE, True),
            ("\u00e91234567", NUMBER_MESSAGE, True),
            ("\uff11\uff12\uff13\uff14\uff15\uff16\uff17\uff18", NUMBER_MESSAGE, True),
            # A lone surrogate is one character, a "?": eight characters here.
            ("1234567\udcff", NUMBER_MESSAGE, True),
            ("123456\ud800", NUMBER_MESSAGE, True),
            ("1234567\U0001F600", NUMBER_MESSAGE, True),
            ("x" * 1_000_000, LENGTH_MESSAGE, False),
        ]
        for text, shown, clear in cases:
            with self.subTest(text=text[:20]):
                entry = tarvido.evaluate_entry(text)
                self.assertEqual(entry, (shown, clear))
                self.assertEqual((entry.output_text, entry.clear_input), (shown, clear))
                self.assertIs(type(entry), Entry)


class Identifiers(unittest.TestCase):
    CASES = [
        # text, lenient verdict, strict verdict
        ("12345678Z", valid("dni", "12345678Z"), valid("dni", "12345678Z")),
        ("12.345.678-z", valid("dni", "12345678Z"), valid("dni", "12345678Z")),
        ("1234567-l", valid("dni", "01234567L"), valid("dni", "01234567L")),
        ("x-2482300-w", valid("nie", "X2482300W"), valid("nie", "X2482300W")),
        ("ES B12345674", valid("entity", "B12345674"), valid("entity", "B12345674")),
        ("B1234567D", valid("entity", "B1234567D"), invalid("wrong-control-type")),
        ("12345678\u00a0Z", valid("dni", "12345678Z"), valid("dni", "12345678Z")),
        ("12345678\u2013Z", valid("dni", "12345678Z"), valid("dni", "12345678Z")),
        ("", invalid("empty"), invalid("empty")),
        (" - . ", invalid("empty"), invalid("empty")),
        ("1234X678Z", invalid("bad-characters"), invalid("bad-characters")),
        ("12345678\0Z", invalid("bad-characters"), invalid("bad-characters")),
        ("1234567Z", invalid("wrong-check-character"), invalid("wrong-check-character")),
        ("123456789Z", invalid("wrong-length"), invalid("wrong-length")),
        ("I12345674", invalid("bad-first-character"), invalid("bad-first-character")),
        # A lone surrogate is one "?": nine characters here, not eleven.
        ("\udcff2345678Z", invalid("bad-first-character"), invalid("bad-first-character")),
        ("\ud8002345678Z", invalid("bad-first-character"), invalid("bad-first-character")),
        ("12345678\udc80", invalid("wrong-check-character"), invalid("wrong-check-character")),
        ("12345678A", invalid("wrong-check-character"), invalid("wrong-check-character")),
        (" " * 3_000_000 + "12345678Z", valid("dni", "12345678Z"), valid("dni", "12345678Z")),
    ]

    def test_check_id_and_is_valid(self):
        for text, lenient, strict in self.CASES:
            for flag, expected in ((False, lenient), (True, strict)):
                with self.subTest(text=text[-20:], strict=flag):
                    verdict = tarvido.check_id(text, strict=flag)
                    self.assertIs(type(verdict), Verdict)
                    self.assertEqual(verdict, expected)
                    self.assertEqual(tarvido.is_valid(text, strict=flag), expected[0])
        self.assertEqual(tarvido.check_id("B1234567D"), tarvido.check_id("B1234567D", strict=False))
        self.assertEqual(tarvido.check_id(text="12345678Z"), valid("dni", "12345678Z"))

    def test_check_ids_keeps_places(self):
        texts = [case[0] for case in self.CASES]
        for flag, column in ((False, 1), (True, 2)):
            expected = [case[column] for case in self.CASES]
            self.assertEqual(tarvido.check_ids(texts, strict=flag), expected)
        missing = [None, "12345678Z", float("nan"), None, "12345678A", float("nan")]
        self.assertEqual(
            tarvido.check_ids(missing),
            [None, valid("dni", "12345678Z"), None, None, invalid("wrong-check-character"), None],
        )
        self.assertEqual(tarvido.check_ids([]), [])
        self.assertEqual(tarvido.check_ids(iter(())), [])

    def test_check_ids_across_batches(self):
        # Enough texts, and long enough ones, to fill several batches by count and by bytes,
        # with texts longer than a batch between them, from a generator.
        base = [case[0] for case in self.CASES[:-1]] + [None, "9" * 70_000, "x" * 65_536]
        texts = base * 400
        expected = [None if text is None else tarvido.check_id(text) for text in texts]
        self.assertEqual(tarvido.check_ids(text for text in texts), expected)
        self.assertEqual(tarvido.check_ids(tuple(texts), strict=True),
                         [None if t is None else tarvido.check_id(t, strict=True) for t in texts])

    def test_a_text_that_is_its_normal_form_may_be_that_str(self):
        class Text(str):
            pass

        verdicts = tarvido.check_ids([Text("12345678Z"), "12345678Z"])
        self.assertEqual(verdicts, [valid("dni", "12345678Z")] * 2)
        self.assertIs(type(verdicts[0].normal), str)


class Generation(unittest.TestCase):
    def test_seeded(self):
        self.assertEqual(tarvido.generate_ids(3, kind="nie", seed=42),
                         ["X8120406A", "Y3494824B", "X7741450H"])
        self.assertEqual(tarvido.generate_ids(0), [])
        for kind in ("dni", "nie", "klm", "entity"):
            for seed in (0, 2**64 - 1):
                with self.subTest(kind=kind, seed=seed):
                    ids = tarvido.generate_ids(500, kind=kind, seed=seed)
                    self.assertEqual(ids, tarvido.generate_ids(500, kind=kind, seed=seed))
                    self.assertEqual({tarvido.check_id(i, strict=True).kind for i in ids}, {kind})
                    self.assertEqual([tarvido.check_id(i).normal for i in ids], ids)

    def test_default_kind_and_fresh_seeds(self):
        self.assertEqual(tarvido.generate_ids(5, seed=7), tarvido.generate_ids(5, kind="dni", seed=7))
        # Two fresh seeds of 64 bits give the same 20 DNIs once in 2**64 runs.
        first, second = tarvido.generate_ids(20), tarvido.generate_ids(20, seed=None)
        self.assertNotEqual(first, second)
        self.assertEqual({tarvido.check_id(i).kind for i in first + second}, {"dni"})


class Records(unittest.TestCase):
    def test_entry(self):
        entry = tarvido.evaluate_entry("12345678")
        output_text, clear_input = entry
        self.assertEqual((output_text, clear_input), ("12345678 Z", False))
        self.assertEqual(repr(entry), "tarvido.Entry(output_text='12345678 Z', clear_input=False)")
        self.assertEqual(entry, Entry(("12345678 Z", False)))
        self.assertEqual(hash(entry), hash(("12345678 Z", False)))
        self.assertEqual(len(entry), 2)

    def test_verdict(self):
        verdict = tarvido.check_id("x-2482300-w")
        self.assertEqual(
            repr(verdict), "tarvido.Verdict(valid=True, kind='nie', normal='X2482300W', reason=None)"
        )
        is_valid, kind, normal, reason = verdict
        self.assertEqual((is_valid, kind, normal, reason), (True, "nie", "X2482300W", None))
        self.assertEqual(verdict[2], "X2482300W")
        self.assertNotEqual(verdict, tarvido.check_id("x-2482300-w" + "0"))
        self.assertEqual(
            repr(tarvido.check_id("12345678A")),
            "tarvido.Verdict(valid=False, kind=None, normal=None, reason='wrong-check-character')",
        )

    def test_immutable_and_picklable(self):
        verdict, entry = tarvido.check_id("12345678Z"), tarvido.evaluate_entry("1234567x")
        with self.assertRaises(AttributeError):
            verdict.valid = False
        with self.assertRaises(AttributeError):
            entry.clear_input = False
        for record in (verdict, entry):
            with self.subTest(record=record):
                with self.assertRaises(TypeError):
                    record[0] = 1
                copy = pickle.loads(pickle.dumps(record))
                self.assertEqual(copy, record)
                self.assertIs(type(copy), type(record))


class Errors(unittest.TestCase):
    def test_wrong_types(self):
        cases = [
            (lambda: tarvido.check_id(b"12345678Z"), "check_id() argument 'text' must be str, not bytes"),
            (lambda: tarvido.is_valid(None), "is_valid() argument 'text' must be str, not NoneType"),
            (lambda: tarvido.evaluate_entry(12345678), "evaluate_entry() argument 'text' must be str, not int"),
            (lambda: tarvido.check_id("x", strict=1), "check_id() argument 'strict' must be bool, not int"),
            (lambda: tarvido.check_ids(["x"], strict="yes"), "check_ids() argument 'strict' must be bool, not str"),
            (lambda: tarvido.check_ids(5), "check_ids() argument 'texts' must be iterable, not int"),
            (lambda: tarvido.check_ids(["x", b"y"]),
             "check_ids() argument 'texts' must hold str or None, not bytes (item 1)"),
            (lambda: tarvido.check_ids(["x"] * 2000 + [3]),
             "check_ids() argument 'texts' must hold str or None, not int (item 2000)"),
            (lambda: tarvido.dni_letter(1.0), "dni_letter() argument 'number' must be int, not float"),
            (lambda: tarvido.dni_letter("1"), "dni_letter() argument 'number' must be int, not str"),
            (lambda: tarvido.generate_ids("3"), "generate_ids() argument 'n' must be int, not str"),
            (lambda: tarvido.generate_ids(3, kind=b"dni"), "generate_ids() argument 'kind' must be str, not bytes"),
            (lambda: tarvido.generate_ids(3, seed=1.5), "generate_ids() argument 'seed' must be int, not float"),
            (lambda: tarvido.check_id(), "check_id() missing required argument 'text'"),
            (lambda: tarvido.check_id("x", True), "check_id() takes 1 positional argument but 2 were given"),
            (lambda: tarvido.check_id("x", strong=True), "check_id() got an unexpected keyword argument 'strong'"),
            (lambda: tarvido.check_id("x", text="y"), "check_id() got multiple values for argument 'text'"),
        ]
        for call, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as caught:
                    call()
                self.assertEqual(str(caught.exception), message)

    def test_wrong_values(self):
        cases = [
            (lambda: tarvido.dni_letter(-1), "dni_letter() argument 'number' must be from 0 to 2**64 - 1, not -1"),
            (lambda: tarvido.dni_letter(2**64),
             "dni_letter() argument 'number' must be from 0 to 2**64 - 1, not 18446744073709551616"),
            (lambda: tarvido.generate_ids(-1),
             f"generate_ids() argument 'n' must be from 0 to {sys.maxsize}, not -1"),
            (lambda: tarvido.generate_ids(2**70),
             f"generate_ids() argument 'n' must be from 0 to {sys.maxsize}, not {2**70}"),
            (lambda: tarvido.generate_ids(1, kind="DNI"),
             "generate_ids() argument 'kind' must be 'dni', 'nie', 'klm' or 'entity', not 'DNI'"),
            (lambda: tarvido.generate_ids(1, seed=-1),
             "generate_ids() argument 'seed' must be from 0 to 2**64 - 1, not -1"),
            (lambda: tarvido.generate_ids(1, seed=2**64),
             "generate_ids() argument 'seed' must be from 0 to 2**64 - 1, not 18446744073709551616"),
        ]
        for call, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(ValueError) as caught:
                    call()
                self.assertEqual(str(caught.exception), message)

    def test_an_error_from_the_iterable_comes_through(self):
        def texts():
            yield "12345678Z"
            raise KeyError("from the generator")

        with self.assertRaises(KeyError):
            tarvido.check_ids(texts())


class OddInputs(unittest.TestCase):
    def test_a_type_whose_name_is_no_str(self):
        class Meta(type):
            __name__ = property(lambda cls: 42)

        odd = Meta("Odd", (), {})()
        with self.assertRaises(TypeError) as caught:
            tarvido.check_id(odd)
        self.assertEqual(str(caught.exception), "check_id() argument 'text' must be str, not 42")

    def test_an_index_that_fails(self):
        class Number:
            def __index__(self):
                raise ZeroDivisionError("no number")

        with self.assertRaises(ZeroDivisionError):
            tarvido.dni_letter(Number())
        with self.assertRaises(ZeroDivisionError):
            tarvido.generate_ids(1, seed=Number())

    def test_check_ids_from_inside_check_ids(self):
        def texts():
            for text in ("12345678Z", "12345678A"):
                self.assertEqual(tarvido.check_ids(["x-2482300-w"] * 3000)[-1].kind, "nie")
                yield text

        self.assertEqual(tarvido.check_ids(texts()),
                         [valid("dni", "12345678Z"), invalid("wrong-check-character")])


class Readme(unittest.TestCase):
    """The README's examples, "CALL  # WHAT IT GIVES", give what they say."""

    def test_examples(self):
        with open(os.environ["TARVIDO_README"], encoding="utf-8") as file:
            text = file.read()
        section = text[text.index("## In Python: the package `tarvido`"):]
        start = section.index("```python\n") + len("```python\n")
        block = section[start:section.index("\n```", start)]
        lines = block.splitlines()
        examples = []
        for number, line in enumerate(lines):
            call, _, shown = line.partition("  # ")
            if not shown and number + 1 < len(lines) and lines[number + 1].startswith("    # "):
                shown = lines[number + 1][6:]
            if call.startswith("tarvido.") and shown and "..." not in shown:
                examples.append((call.strip(), shown.strip()))
        self.assertGreaterEqual(len(examples), 7)
        for call, shown in examples:
            with self.subTest(call=call):
                self.assertEqual(repr(eval(call, {"tarvido": tarvido})), shown)


class Package(unittest.TestCase):
    def test_names(self):
        self.assertEqual(tarvido.__version__, "3.0.0")
        self.assertEqual(
            sorted(tarvido.__all__),
            sorted(["Entry", "Verdict", "__version__", "check_id", "check_ids", "check_series",
                    "dni_letter", "evaluate_entry", "generate_ids", "is_valid"]),
        )
        self.assertEqual(tarvido.Verdict.__module__, "tarvido")

    def test_import_needs_nothing_but_python(self):
        loaded = subprocess.run(
            [sys.executable, "-c", "import sys, tarvido; print(sorted(m for m in sys.modules "
             "if m.split('.')[0] in ('pandas', 'numpy')))"],
            check=True, capture_output=True, text=True).stdout
        self.assertEqual(loaded.strip(), "[]")


class Leaks(unittest.TestCase):
    """Python's count of allocated blocks stays flat over many calls of each function."""

    CALLS = 50_000

    def assert_flat(self, call):
        for _ in range(1000):
            call()
        gc.collect()
        before = sys.getallocatedblocks()
        for _ in range(self.CALLS):
            call()
        gc.collect()
        self.assertLess(sys.getallocatedblocks() - before, 200)

    def test_every_function(self):
        texts = ["12345678Z", "x-2482300-w", "12345678A", "a\udcff", None, float("nan")]
        calls = {
            "dni_letter": lambda: tarvido.dni_letter(12345678),
            "evaluate_entry": lambda: (tarvido.evaluate_entry("12345678"),
                                       tarvido.evaluate_entry("1234567\udcff")),
            "check_id": lambda: (tarvido.check_id("x-2482300-w"), tarvido.check_id("a\udcff")),
            "is_valid": lambda: tarvido.is_valid("12345678Z", strict=True),
            "check_ids": lambda: tarvido.check_ids(texts),
            "generate_ids": lambda: tarvido.generate_ids(3, kind="entity"),
            "errors": lambda: self.assertRaises(TypeError, tarvido.check_ids, ["x", 1]),
        }
        for name, call in calls.items():
            with self.subTest(function=name):
                self.assert_flat(call)


if __name__ == "__main__":
    unittest.main()

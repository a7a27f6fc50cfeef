"""check_series and check_ids on pandas data, in a virtual environment that sees Debian's
pandas beside the installed wheel.
"""

import math
import subprocess
import sys
import unittest

import numpy
import pandas

import tarvido

COLUMNS = ["valid", "kind", "normal", "reason"]


def rows(frame):
    """The frame's rows, with every missing value as None."""
    return [tuple(None if pandas.isna(value) else value for value in row)
            for row in frame.itertuples(index=False)]


class Series(unittest.TestCase):
    TEXTS = ["12345678Z", None, "1234567-l", math.nan, "B1234567D", pandas.NA, "12345678A", ""]

    def test_columns_index_and_missing_values(self):
        index = pandas.Index(["a", "b", "c", "d", "e", "f", "g", "h"], name="client")
        series = pandas.Series(self.TEXTS, index=index, dtype=object)
        frame = tarvido.check_series(series)
        self.assertEqual(list(frame.columns), COLUMNS)
        self.assertTrue(frame.index.equals(index))
        self.assertEqual(str(frame["valid"].dtype), "boolean")
        self.assertEqual([str(frame[name].dtype) for name in COLUMNS[1:]], ["object"] * 3)
        self.assertEqual(rows(frame), [
            (True, "dni", "12345678Z", None),
            (None, None, None, None),
            (True, "dni", "01234567L", None),
            (None, None, None, None),
            (True, "entity", "B1234567D", None),
            (None, None, None, None),
            (False, None, None, "wrong-check-character"),
            (False, None, None, "empty"),
        ])
        self.assertEqual(frame["valid"].isna().tolist(),
                         [False, True, False, True, False, True, False, False])
        strict = tarvido.check_series(series, strict=True)
        self.assertEqual(rows(strict)[4], (False, None, None, "wrong-control-type"))

    def test_the_same_verdicts_as_check_ids(self):
        texts = tarvido.generate_ids(3000, kind="entity", seed=5) + [None] * 10
        texts = [text.lower() if i % 3 == 0 and text else text for i, text in enumerate(texts)]
        frame = tarvido.check_series(pandas.Series(texts))
        self.assertEqual(rows(frame), [(None,) * 4 if verdict is None else tuple(verdict)
                                       for verdict in tarvido.check_ids(texts)])

    def test_other_dtypes(self):
        strings = pandas.Series(["12345678Z", None, "x"], dtype="string")
        self.assertEqual(rows(tarvido.check_series(strings)),
                         [(True, "dni", "12345678Z", None), (None,) * 4,
                          (False, None, None, "wrong-length")])
        categories = pandas.Series(["12345678Z", numpy.nan, "12345678Z"], dtype="category")
        self.assertEqual(rows(tarvido.check_series(categories))[1:],
                         [(None,) * 4, (True, "dni", "12345678Z", None)])
        all_missing = pandas.Series([numpy.nan, numpy.nan])
        self.assertEqual(rows(tarvido.check_series(all_missing)), [(None,) * 4] * 2)
        empty = tarvido.check_series(pandas.Series([], dtype=object))
        self.assertEqual((list(empty.columns), len(empty)), (COLUMNS, 0))

    def test_the_frame_is_the_caller_s_to_change(self):
        frame = tarvido.check_series(pandas.Series(["12345678Z", "x"]))
        frame.loc[1, "valid"] = True
        frame.loc[0, "kind"] = "changed"
        self.assertEqual(rows(frame), [(True, "changed", "12345678Z", None),
                                       (True, None, None, "wrong-length")])

    def test_check_ids_on_pandas_values(self):
        series = pandas.Series(self.TEXTS, dtype=object)
        verdicts = tarvido.check_ids(series)
        self.assertEqual([verdict is None for verdict in verdicts],
                         [False, True, False, True, False, True, False, False])
        self.assertEqual(tarvido.check_ids(pandas.Series(["12345678Z", None], dtype="string")),
                         [(True, "dni", "12345678Z", None), None])

    def test_errors(self):
        with self.assertRaises(TypeError) as caught:
            tarvido.check_series(["12345678Z"])
        self.assertEqual(str(caught.exception),
                         "check_series() argument 'series' must be pandas.Series, not list")
        with self.assertRaises(TypeError) as caught:
            tarvido.check_series(pandas.Series(["12345678Z", 5]))
        self.assertEqual(str(caught.exception),
                         "check_series() argument 'series' must hold str or None, not int (item 1)")
        with self.assertRaises(TypeError) as caught:
            tarvido.check_series(pandas.Series(["12345678Z"]), strict="no")
        self.assertEqual(str(caught.exception),
                         "check_series() argument 'strict' must be bool, not str")
        # A missing value that is not a float NaN, None or pandas.NA is no text either.
        with self.assertRaises(TypeError):
            tarvido.check_series(pandas.Series([pandas.NaT], dtype=object))

    def test_pandas_is_imported_only_when_needed(self):
        code = ("import sys, tarvido; before = 'pandas' in sys.modules; import pandas; "
                "tarvido.check_series(pandas.Series(['12345678Z'])); print(before)")
        result = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True,
                                text=True)
        self.assertEqual(result.stdout.strip(), "False")


if __name__ == "__main__":
    unittest.main()

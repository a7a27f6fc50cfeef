#!/usr/bin/python3
"""The SQLite extension loaded by Debian's Python sqlite3 module (enable_load_extension).

  sqlite_module_test.py MODULE
"""
import sqlite3
import sys
import unittest

MODULE = None


def connect():
    connection = sqlite3.connect(":memory:")
    connection.enable_load_extension(True)
    connection.load_extension(MODULE)
    connection.enable_load_extension(False)
    return connection


class SqliteExtensionTest(unittest.TestCase):
    def setUp(self):
        self.db = connect()

    def value(self, sql, *parameters):
        return self.db.execute(sql, parameters).fetchone()[0]

    def test_check_constraint_refuses_an_invalid_row(self):
        # With trusted_schema off, only innocuous functions may run in the schema.
        self.db.execute("PRAGMA trusted_schema = OFF")
        self.db.execute("CREATE TABLE customers (nif TEXT NOT NULL CHECK (nif_valid(nif)),"
                        " normal TEXT GENERATED ALWAYS AS (nif_normal(nif)) STORED)")
        self.db.execute("CREATE UNIQUE INDEX by_normal ON customers (nif_normal(nif))")
        self.db.execute("INSERT INTO customers (nif) VALUES ('x-2482300-w')")
        for refused in ("12345678A", "X2482300W", ""):
            with self.subTest(refused=refused), self.assertRaises(sqlite3.IntegrityError):
                self.db.execute("INSERT INTO customers (nif) VALUES (?)", (refused,))
        self.assertEqual(self.db.execute("SELECT nif, normal FROM customers").fetchall(),
                         [("x-2482300-w", "X2482300W")])
        # The index on the expression serves a lookup by it.
        plan = " ".join(row[3] for row in self.db.execute(
            "EXPLAIN QUERY PLAN SELECT nif FROM customers WHERE nif_normal(nif) = 'X2482300W'"))
        self.assertIn("by_normal", plan)

    def test_null_and_non_text_arguments(self):
        cases = [
            ("SELECT nif_valid(?)", (None,), None),
            ("SELECT nif_valid('12345678Z', ?)", (None,), None),
            ("SELECT nif_reason(?, 1)", (None,), None),
            ("SELECT nif_normal(?)", (None,), None),
            ("SELECT nif_kind(?)", (None,), None),
            ("SELECT dni_letter(?)", (None,), None),
            # A blob is read as its bytes; a NUL is one more character.
            ("SELECT nif_normal(?)", (b"12345678z",), "12345678Z"),
            ("SELECT nif_reason(?)", (b"12345678\x00Z",), "bad-characters"),
            ("SELECT nif_reason(?)", (b"12345678\xffZ",), "bad-characters"),
            ("SELECT nif_reason(?)", (12345678,), "wrong-length"),
            ("SELECT dni_letter(?)", ("12345678",), "Z"),
            ("SELECT dni_letter(?)", (99999999,), "R"),
        ]
        for sql, parameters, expected in cases:
            with self.subTest(sql=sql, parameters=parameters):
                self.assertEqual(self.value(sql, *parameters), expected)

    def test_dni_letter_out_of_range_is_an_error(self):
        for number in (-1, 100000000, 2**63 - 1, 1.5, "twelve"):
            with self.subTest(number=number), self.assertRaises(sqlite3.OperationalError) as raised:
                self.value("SELECT dni_letter(?)", number)
            self.assertIn("dni_letter: ", str(raised.exception))

    def test_functions_are_deterministic_and_innocuous(self):
        # SQLITE_DETERMINISTIC and SQLITE_INNOCUOUS, as pragma_function_list shows them.
        flags = {name: (deterministic, innocuous) for name, deterministic, innocuous in
                 self.db.execute("SELECT name, flags & 0x800 != 0, flags & 0x200000 != 0"
                                 " FROM pragma_function_list WHERE name LIKE 'nif_%'"
                                 " OR name = 'dni_letter'")}
        self.assertEqual(set(flags), {"nif_valid", "nif_reason", "nif_normal", "nif_kind",
                                      "dni_letter"})
        self.assertEqual(set(flags.values()), {(1, 1)})


if __name__ == "__main__":
    MODULE = sys.argv.pop(1)
    unittest.main()

# A small program that uses every function, for mypy --strict: the stubs must type it all.
from typing import Iterator

import pandas  # type: ignore[import]

import tarvido


def texts() -> Iterator[str | None]:
    yield "12345678Z"
    yield None


letter: str = tarvido.dni_letter(12345678)
entry: tarvido.Entry = tarvido.evaluate_entry("12345678")
shown: str = entry.output_text
clear: bool = entry.clear_input
output_text, clear_input = entry
verdict: tarvido.Verdict = tarvido.check_id("12345678Z", strict=True)
valid, kind, normal, reason = verdict
is_valid: bool = tarvido.is_valid("12345678Z")
first: bool = verdict.valid
name: str | None = verdict.kind
verdicts: list[tarvido.Verdict | None] = tarvido.check_ids(texts(), strict=False)
normals = [v.normal for v in verdicts if v is not None]
upper: list[str] = [n.upper() for n in normals if n is not None]
ids: list[str] = tarvido.generate_ids(3, kind="nie", seed=42) + tarvido.generate_ids(1)
frame = tarvido.check_series(pandas.Series(["12345678Z"]), strict=True)
version: str = tarvido.__version__
same: bool = verdict == tarvido.check_id(normal or "")

"""Spanish DNI check letters, and whole DNI, NIE, K/L/M and company NIF identifiers.

The answers are those of the Tarvido window and of tarvido-cli in a UTF-8 locale, from the
same C library, libtarvido, which is linked into the module.
"""

from ._tarvido import (
    Entry,
    Verdict,
    __version__,
    _check_columns,
    check_id,
    check_ids,
    dni_letter,
    evaluate_entry,
    generate_ids,
    is_valid,
)

__all__ = [
    "Entry",
    "Verdict",
    "__version__",
    "check_id",
    "check_ids",
    "check_series",
    "dni_letter",
    "evaluate_entry",
    "generate_ids",
    "is_valid",
]


def check_series(series, *, strict=False):
    """The verdicts on a pandas Series of identifiers, as a DataFrame with the same index.

    Its columns are valid (pandas' nullable boolean), kind, normal and reason, each missing
    where tarvido-cli --check prints "-", and all four missing for a missing value (None, NaN
    or pandas.NA).
    """
    # pandas only here, so that importing the package needs nothing but Python.
    import numpy
    import pandas

    if not isinstance(series, pandas.Series):
        raise TypeError(
            "check_series() argument 'series' must be pandas.Series, not "
            + type(series).__name__
        )
    texts = series.to_numpy(dtype=object).tolist()
    valid, missing, kind, normal, reason = _check_columns(texts, strict=strict)
    columns = {
        "valid": pandas.arrays.BooleanArray(
            numpy.frombuffer(valid, dtype=numpy.bool_),
            numpy.frombuffer(missing, dtype=numpy.bool_),
        ),
        "kind": _objects(numpy, kind),
        "normal": _objects(numpy, normal),
        "reason": _objects(numpy, reason),
    }
    return pandas.DataFrame(columns, index=series.index, copy=False)


def _objects(numpy, values):
    # As objects, so that the texts stay str and the missing ones None.
    return numpy.fromiter(values, dtype=object, count=len(values))

"""The Python module against python-stdnum, on the same 1,000,000 identifiers in one run:
stdnum.es.nif.is_valid in a loop, tarvido.is_valid in the same loop, tarvido.check_ids on the
list and tarvido.check_series on a Series of it. Rounds are interleaved; medians are shown.
Then the import time, and the resident size over 10,000,000 calls of each function.

Run it with a Python that has the wheel installed and sees Debian's python3-stdnum and
python3-pandas (make bench makes one).
  python_bench.py [COUNT] [ROUNDS] [CALLS]
"""

import gc
import os
import re
import statistics
import subprocess
import sys
import time

import pandas
from stdnum.es import nif

import tarvido

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
CALLS = int(sys.argv[3]) if len(sys.argv) > 3 else 10_000_000


def identifiers(count):
    """The mix of benchmarks/batch_bench.sh: a quarter of each kind, one in ten with a hyphen,
    one in ten in lower case, one in ten with full stops, and one in fifty wrong."""
    texts = []
    for kind in ("dni", "nie", "klm", "entity"):
        texts += tarvido.generate_ids(count // 4, kind=kind, seed=1)
    for i, text in enumerate(texts, start=1):
        k = i % 10
        if k == 1:
            text = text[:8] + "-" + text[8:]
        elif k == 2:
            text = text.lower()
        elif k == 3:
            text = text[:2] + "." + text[2:5] + "." + text[5:]
        if i % 50 == 0:
            text = text[:8] + "_"
        texts[i - 1] = text
    return texts


def stdnum_loop(texts):
    is_valid = nif.is_valid
    return [is_valid(text) for text in texts]


def tarvido_loop(texts):
    is_valid = tarvido.is_valid
    return [is_valid(text) for text in texts]


def timed(function, argument):
    gc.collect()
    start = time.perf_counter()
    result = function(argument)
    elapsed = time.perf_counter() - start
    del result
    return elapsed


def resident_kib():
    with open("/proc/self/statm") as file:
        return int(file.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def import_ms():
    times = []
    for _ in range(11):
        report = subprocess.run([sys.executable, "-X", "importtime", "-c", "import tarvido"],
                                capture_output=True, text=True, check=True).stderr
        cumulative = [int(line.split("|")[1]) for line in report.splitlines()
                      if re.search(r"\|\s*tarvido$", line)]
        times.append(cumulative[0] / 1000)
    return statistics.median(times)


def main():
    texts = identifiers(COUNT)
    series = pandas.Series(texts)
    valid = sum(tarvido_loop(texts))
    sample = texts[:10_000]
    agree = sum(a == b for a, b in zip(stdnum_loop(sample), tarvido_loop(sample)))
    print(f"python-stdnum and tarvido agree on {agree:,} of the first {len(sample):,}")
    cases = [
        ("python-stdnum: stdnum.es.nif.is_valid in a loop", stdnum_loop, texts),
        ("tarvido.is_valid in the same loop", tarvido_loop, texts),
        ("tarvido.check_ids on the list", tarvido.check_ids, texts),
        ("tarvido.check_series on a Series", tarvido.check_series, series),
    ]
    times = {name: [] for name, _, _ in cases}
    for _ in range(ROUNDS):
        for name, function, argument in cases:
            times[name].append(timed(function, argument))
    medians = {name: statistics.median(values) for name, values in times.items()}
    print(f"{COUNT:,} identifiers ({valid:,} valid), medians of {ROUNDS} interleaved rounds")
    for name, _, _ in cases:
        print(f"  {name:52} {medians[name] * 1000:9.1f} ms  {medians[name] / COUNT * 1e9:7.1f} ns each")
    stdnum, loop, batch, frame = (medians[name] for name, _, _ in cases)
    print(f"  python-stdnum / is_valid:      {stdnum / loop:5.1f}x (goal: at least 40x)")
    print(f"  python-stdnum / check_ids:     {stdnum / batch:5.1f}x (goal: at least 30x)")
    print(f"  check_series / check_ids:      {frame / batch:5.2f}x (goal: at most 2x)")
    print(f"  import tarvido: {import_ms():.2f} ms (median of 11, -X importtime; goal: under 50 ms)")

    calls = {
        "dni_letter": lambda: tarvido.dni_letter(12345678),
        "evaluate_entry": lambda: tarvido.evaluate_entry("12345678"),
        "check_id": lambda: tarvido.check_id("x-2482300-w"),
        "is_valid": lambda: tarvido.is_valid("12345678Z"),
        "check_ids": lambda: tarvido.check_ids(["12345678Z", None]),
        "generate_ids": lambda: tarvido.generate_ids(1, seed=1),
        "check_series": lambda: tarvido.check_series(series[:2]),
    }
    print(f"resident size over {CALLS:,} calls of each function (check_series: {CALLS // 1000:,}):")
    for name, call in calls.items():
        count = CALLS // 1000 if name == "check_series" else CALLS
        for _ in range(1000):
            call()
        before = resident_kib()
        for _ in range(count):
            call()
        print(f"  {name:16} {before:8,} KiB before, {resident_kib():8,} KiB after")


if __name__ == "__main__":
    main()

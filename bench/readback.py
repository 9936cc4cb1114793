"""Reads an exported CSV back with Python's csv module and compares it with the driver's
values of the same statement (JSON Lines from the benchmark's bare fetch: one array a row,
each value null or [kind, text], kind "f" for a floating value, compared as a float, "s"
for anything else, compared as text).

csv.reader gives NULL and an empty text alike; a second reading without quote handling
tells them apart (an empty text is written ""), which holds for rows with no quotes or
commas inside a value, as the benchmark's data are.
usage: readback.py export.csv driver.jsonl"""
import csv
import json
import sys


def main():
    export, driver = sys.argv[1], sys.argv[2]
    with open(export, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))[1:]
    with open(export, newline="", encoding="utf-8") as f:
        raw = list(csv.reader(f, quoting=csv.QUOTE_NONE))[1:]
    with open(driver, encoding="utf-8") as f:
        expected = [json.loads(line) for line in f]
    if len(rows) != len(expected):
        sys.exit(f"readback: {len(rows)} rows exported, the driver gave {len(expected)}")
    for r, (got, bare, want) in enumerate(zip(rows, raw, expected)):
        if len(got) != len(want) or len(bare) != len(got):
            sys.exit(f"readback: row {r + 1} has {len(got)} fields, the driver gave {len(want)}")
        for c, (value, unquoted, w) in enumerate(zip(got, bare, want)):
            if w is None:
                ok = unquoted == ""
            elif w[0] == "f":
                ok = value != "" and float(value) == float(w[1])
            else:
                ok = value == w[1] and (w[1] != "" or unquoted == '""')
            if not ok:
                sys.exit(f"readback: row {r + 1} column {c + 1}: {unquoted!r} for the driver's {w!r}")
    print(f"readback: {len(rows)} rows equal the driver's values")


main()

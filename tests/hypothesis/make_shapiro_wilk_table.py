#!/usr/bin/env python3
"""Writes src/hypothesis/shapiro_wilk_tables.cpp's coefficient array from the
published Shapiro-Wilk (1965) table of a(n, i), one line per n ("n a1 a2 ..."):

    python3 tests/hypothesis/make_shapiro_wilk_table.py \
        /work/shared/tables/shapiro_wilk_coefficients.txt > coefficients.inc

The rows n = 3 .. 50 are stored back to back (624 values); the n = 2 row of
the source is skipped, since n = 2 reads the first value of the n = 3 row.
The literals are copied as written, so the table holds each four-decimal
value rounded once to double."""
import sys

rows = {}
for line in open(sys.argv[1]):
    line = line.strip()
    if not line or line.startswith('#'):
        continue
    f = line.split()
    rows[int(f[0])] = f[1:]

total = 0
for n in range(3, 51):
    assert len(rows[n]) == n // 2, n
    assert abs(sum(float(a) ** 2 for a in rows[n]) - 0.5) < 0.0004, n
    assert all(float(a) > float(b) for a, b in zip(rows[n], rows[n][1:])), n
    vals = rows[n]
    print('    // n = %d, from %d' % (n, total))
    for k in range(0, len(vals), 10):
        print('    ' + ', '.join(vals[k:k + 10]) + ',')
    total += len(vals)
assert total == 624

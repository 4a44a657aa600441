#!/usr/bin/env python3
"""country_ranges_to_csv.py RANGES.csv OUT.csv

Turns a country data set's IPv4 CSV (start and end as 32-bit numbers, then a
2-letter country code; rows in order of their start) into the release CSV
that `ranvik build` reads. Where ranges overlap, the later row wins, as in
the data set's MMDB form (the later of two overlapping ranges is nearly
always the narrower one, a part carved out of a wider range). Gaps are
filled with one reserved location, so that the rows cover every address
below the version record's range. Country names are the Chinese ones of
Debian's iso-codes where there is one; the area is the code itself, so that
a lookup can be checked against the data set's other forms. The reserved
location's area is empty.
"""
import csv
import heapq
import sys

from geoip_to_csv import LAST_ADDRESS, write_release_csv


def source_rows(path):
    with open(path, encoding="ascii", newline="") as f:
        for start, end, code in csv.reader(f):
            start, end = int(start), min(int(end), LAST_ADDRESS)
            if start <= end:
                yield start, end, code


def winning_pieces(rows):
    """(start, end, code) pieces that do not overlap, in order: each address
    goes to the latest row that holds it."""
    rows = list(rows)
    boundaries = sorted({start for start, _, _ in rows} | {end + 1 for _, end, _ in rows})
    active = []  # heap of (-row number, end): the latest row on top
    following = 0  # next row to become active
    pieces = []
    for at, next_at in zip(boundaries, boundaries[1:]):
        while following < len(rows) and rows[following][0] <= at:
            _, end, _ = rows[following]
            heapq.heappush(active, (-following, end))
            following += 1
        while active and active[0][1] < at:
            heapq.heappop(active)  # a row that ended stays in the heap until it comes to the top
        if not active:
            continue
        row = -active[0][0]
        if pieces and pieces[-1][3] == row and pieces[-1][1] + 1 == at:
            pieces[-1][1] = next_at - 1
        else:
            pieces.append([at, next_at - 1, rows[row][2], row])
    return [(start, end, code) for start, end, code, _ in pieces]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    write_release_csv(sys.argv[2], winning_pieces(source_rows(sys.argv[1])), lambda code: code)


if __name__ == "__main__":
    main()

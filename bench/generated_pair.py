#!/usr/bin/env python3
"""generated_pair.py OLDER.csv NEWER.csv [RECORDS]

Writes two release CSVs of RECORDS records each (700,000 by default, the
version record that `ranvik build` adds included), whose ranges cover every
address below the version record's range. About 5 % of the records differ
between them, the kinds of change taken in turn: a range split in two, an end
moved between neighbours, two ranges merged, a new country text, a new area
text, and both texts new. Seeded, so every run writes the same files.
"""
import csv
import random
import socket
import struct
import sys

LAST_ADDRESS = 0xFFFFFEFF
COUNTRIES = 250
AREAS = 30000
CHANGE_SPACING = 20  # one change in about 20 records


def country(n):
    return "国家%d" % n


def area(n):
    return "地区%d电信" % n


def older_release(count, rng):
    step = (LAST_ADDRESS + 1) // count
    records = []
    for i in range(count):
        end = LAST_ADDRESS if i == count - 1 else (i + 1) * step - 1
        location = rng.randrange(AREAS)
        records.append([i * step, end, country(location % COUNTRIES), area(location)])
    return records


def newer_release(older, rng, changed_at=CHANGE_SPACING // 2):
    """The next release: the record at `changed_at` in every CHANGE_SPACING
    records changed, the kinds of change taken in turn."""
    records = []
    i = 0
    change = 0
    while i < len(older):
        record = list(older[i])
        if i % CHANGE_SPACING != changed_at or i + 1 >= len(older):
            records.append(record)
            i += 1
            continue
        kind = change % 6
        change += 1
        if kind < 2 and record[0] == record[1]:
            kind = 4  # a range of one address can be neither split nor cut short
        middle = record[0] + (record[1] - record[0]) // 2
        following = list(older[i + 1])
        if kind == 0:  # split
            records += [[record[0], middle, record[2], record[3]], [middle + 1, record[1], record[2], area(AREAS + change)]]
        elif kind == 1:  # moved end
            records += [[record[0], middle, record[2], record[3]], [middle + 1, following[1], following[2], following[3]]]
            i += 1
        elif kind == 2:  # merged
            records.append([record[0], following[1], record[2], record[3]])
            i += 1
        elif kind == 3:
            records.append([record[0], record[1], country(rng.randrange(COUNTRIES)), record[3]])
        elif kind == 4:
            records.append([record[0], record[1], record[2], area(rng.randrange(2 * AREAS))])
        else:
            records.append([record[0], record[1], country(COUNTRIES + change), area(2 * AREAS + change)])
        i += 1
    return records


def write(path, records):
    def dotted(address):
        return socket.inet_ntoa(struct.pack(">I", address))

    with open(path, "w", encoding="utf-8", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        for start, end, country_text, area_text in records:
            writer.writerow([dotted(start), dotted(end), country_text, area_text])


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 700000
    rng = random.Random(1)
    older = older_release(count - 1, rng)
    write(sys.argv[1], older)
    write(sys.argv[2], newer_release(older, rng))


if __name__ == "__main__":
    main()

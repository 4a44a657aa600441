#!/usr/bin/env python3
"""geoip_to_csv.py GEOIP-COUNTRY.DAT OUT.csv

Turns the IPv4 data file of the geoip-country npm package (10-byte records:
start and end as big-endian 32-bit numbers, then a 2-letter country code) into
the release CSV that `ranvik build` reads. Gaps between ranges are filled so
that the rows cover every address below the version record's range; country
names are the Chinese ones of Debian's iso-codes where there is one, the code
otherwise. Areas stay empty.
"""
import csv
import gettext
import json
import struct
import sys

ISO_JSON = "/usr/share/iso-codes/json/iso_3166-1.json"
LAST_ADDRESS = 0xFFFFFEFF  # 255.255.254.255: the version record takes the last /24
GAP_TEXT = "未知"  # unknown


def chinese_names():
    with open(ISO_JSON, encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    try:
        translation = gettext.translation("iso_3166-1", localedir="/usr/share/locale", languages=["zh_CN"])
    except OSError:
        return {}
    names = {}
    for country in countries:
        name = country["name"]
        chinese = translation.gettext(name)
        if chinese != name:
            names[country["alpha_2"]] = chinese
    return names


def dotted(address):
    return ".".join(str((address >> shift) & 0xFF) for shift in (24, 16, 8, 0))


def geoip_ranges(data):
    """(start, end, code) of the 10-byte records, cut to the version record's range."""
    for at in range(0, len(data) - len(data) % 10, 10):
        start, end, code = struct.unpack(">II2s", data[at:at + 10])
        if start > LAST_ADDRESS:
            break
        yield start, min(end, LAST_ADDRESS), code.decode("ascii")


def with_gaps(ranges):
    """Ranges (start, end, code) in order and apart from each other, with the
    gaps between them and up to the version record's range as (start, end, None)."""
    next_start = 0
    for start, end, code in ranges:
        if start > next_start:
            yield next_start, start - 1, None
        yield start, end, code
        next_start = end + 1
    if next_start <= LAST_ADDRESS:
        yield next_start, LAST_ADDRESS, None


def write_release_csv(path, ranges, area_of):
    """The release CSV of the ranges: the country named from its code, the area
    area_of(code); gaps filled with the unknown country and an empty area."""
    names = chinese_names()
    with open(path, "w", encoding="utf-8", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        for start, end, code in with_gaps(ranges):
            if code is None:
                writer.writerow([dotted(start), dotted(end), GAP_TEXT, ""])
            else:
                writer.writerow([dotted(start), dotted(end), names.get(code, code), area_of(code)])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    write_release_csv(sys.argv[2], geoip_ranges(data), lambda code: "")


if __name__ == "__main__":
    main()

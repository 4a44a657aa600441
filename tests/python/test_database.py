"""Lookups through ranvik.Database against those of the ranvik tool, on the
published releases; records, the version record, closing, the loader's way
to the library, and eight threads on one Database, looking up and closed."""

from __future__ import annotations

import csv
import ipaddress
import json
import os
import random
import re
import subprocess
import sys
import threading
from pathlib import Path

import pytest

import ranvik
from conftest import BUILD, Programs, Publication


def addresses_to_try(db: Path, seed: int) -> list[str]:
    """Both ends of every range and the addresses beside them, the extremes,
    and random addresses."""
    rng = random.Random(seed)
    numbers = {0, 0xFFFFFFFF, *(rng.randrange(1 << 32) for _ in range(500))}
    with ranvik.Database(db) as opened:
        for record in opened:
            for edge in (int(record.start), int(record.end)):
                numbers.update(n for n in (edge - 1, edge, edge + 1) if 0 <= n <= 0xFFFFFFFF)
    return [str(ipaddress.IPv4Address(n)) for n in sorted(numbers)]


def as_tool_shows(record: ranvik.Record) -> dict:
    return {"start": str(record.start), "end": str(record.end), "country": record.country, "area": record.area}


@pytest.mark.parametrize("release", [0, 1, 2])
def test_lookups_equal_the_tools_by_text_and_by_number(programs: Programs, publication: Publication, release: int):
    db = publication.archive(release)
    addresses = addresses_to_try(db, release)
    expected = programs.lookups(db, addresses)
    with ranvik.Database(db) as opened:
        assert [as_tool_shows(opened.lookup(a)) for a in addresses] == expected
        assert [as_tool_shows(opened.lookup(int(ipaddress.IPv4Address(a)))) for a in addresses] == expected
        assert [as_tool_shows(opened.lookup(ipaddress.IPv4Address(a))) for a in addresses] == expected


@pytest.mark.parametrize("release", [0, 1, 2])
def test_records_are_the_dump_then_the_version_record(programs: Programs, publication: Publication, release: int):
    db = publication.archive(release)
    info = json.loads(programs.run_ranvik("info", "--json", db))
    dumped = list(csv.reader(programs.run_ranvik("dump", db).splitlines()))
    with ranvik.Database(db) as opened:
        records = list(opened)
        assert (opened.version, opened.record_count, len(opened)) == (info["version"], info["records"], info["records"])
        assert opened.record(len(records)) == records[-1]
    assert [[str(r.start), str(r.end), r.country, r.area] for r in records[:-1]] == dumped
    assert as_tool_shows(records[-1]) == info["version_record"]
    for record in records:
        assert (record.country_bytes, record.area_bytes) == (record.country.encode("gbk"), record.area.encode("gbk"))


def test_a_text_that_is_no_gbk_is_shown_with_replacement_characters_and_kept_as_bytes():
    record = ranvik.Record(ipaddress.IPv4Address(1), ipaddress.IPv4Address(2), b"\xd6\xd0\xff", b"")
    assert (record.country, record.country_bytes) == ("中\ufffd", b"\xd6\xd0\xff")


@pytest.mark.parametrize(
    "address",
    ["1.2.3", "1.2.3.256", " 1.2.3.4", "1.2.3.4\n", "1.2.3.4\0.5", "", "::1", "１.2.3.4", -1, 1 << 32, 1.5, None,
     True],
)
def test_an_address_that_is_none_raises_invalid_argument(publication: Publication, address):
    with ranvik.Database(publication.newest) as opened:
        with pytest.raises(ranvik.InvalidArgumentError) as raised:
            opened.lookup(address)
    # The handle carries no message for a lookup: the package says why.
    assert raised.value.message.startswith(f"{address!r}: ")


@pytest.mark.parametrize("number", [0, -1, 1 << 32])
def test_a_record_number_outside_the_file_raises_not_found(publication: Publication, number: int):
    with ranvik.Database(publication.newest) as opened:
        with pytest.raises(ranvik.NotFoundError, match=f"records 1 to {opened.record_count}"):
            opened.record(number)
        with pytest.raises(ranvik.NotFoundError):
            opened.record(opened.record_count + 1)


def test_a_closed_database_refuses_lookups(publication: Publication):
    with ranvik.Database(publication.newest) as opened:
        pass
    assert (opened.record_count, opened.version) == (0, 0)
    with pytest.raises(ranvik.InvalidArgumentError, match="no database is open"):
        opened.lookup("1.2.3.4")
    with pytest.raises(ranvik.InvalidArgumentError):
        list(opened)


def test_eight_threads_looking_up_on_one_database_get_the_tools_records(programs: Programs, publication: Publication):
    addresses = addresses_to_try(publication.newest, 8)
    expected = programs.lookups(publication.newest, addresses)
    start = threading.Barrier(8)
    results: dict[int, list[dict]] = {}
    failures: list[BaseException] = []

    def look_up(thread: int, opened: ranvik.Database) -> None:
        try:
            start.wait()
            # Each thread its own order, half by text and half by number.
            order = list(range(len(addresses)))
            random.Random(thread).shuffle(order)
            found = {}
            for i in order:
                address = addresses[i] if (i + thread) % 2 else int(ipaddress.IPv4Address(addresses[i]))
                found[i] = as_tool_shows(opened.lookup(address))
            results[thread] = [found[i] for i in range(len(addresses))]
        except BaseException as failure:  # noqa: BLE001 - reported by the main thread
            failures.append(failure)

    with ranvik.Database(publication.newest) as opened:
        threads = [threading.Thread(target=look_up, args=(k, opened)) for k in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert not failures
    assert all(results[k] == expected for k in range(8))


def test_closing_waits_for_the_lookups_under_way_and_those_after_it_raise(publication: Publication):
    opened = ranvik.Database(publication.newest)
    start = threading.Barrier(9)
    ends: list[BaseException] = []

    def look_up_until_closed() -> None:
        start.wait()
        try:
            while True:
                opened.lookup("8.8.8.8")
        except BaseException as end:  # noqa: BLE001 - checked by the main thread
            ends.append(end)

    threads = [threading.Thread(target=look_up_until_closed) for _ in range(8)]
    for thread in threads:
        thread.start()
    start.wait()
    opened.close()
    for thread in threads:
        thread.join()
    assert len(ends) == 8
    assert all(isinstance(end, ranvik.InvalidArgumentError) and "no database is open" in end.message for end in ends)


def test_the_library_is_found_by_the_system_loader_without_the_variable(publication: Publication):
    environment = {k: v for k, v in os.environ.items() if k != "RANVIK_CLIENT_LIBRARY"}
    environment["LD_LIBRARY_PATH"] = str(BUILD / "client")
    script = "import ranvik, sys; print(ranvik.Database(sys.argv[1]).lookup('8.8.8.8').country)"
    shown = subprocess.run([sys.executable, "-c", script, publication.archive(0)], env=environment,
                           capture_output=True, text=True)
    assert (shown.returncode, shown.stdout) == (0, "美国\n"), shown.stderr


@pytest.mark.parametrize(
    "make, error",
    [
        (lambda folder: folder / "missing.dat", ranvik.NotFoundError),
        (lambda folder: folder, ranvik.InputOutputError),
        (lambda folder: write(folder / "text.dat", b"[versions]\r\n20261220\r\n"), ranvik.NotADatabaseError),
        (lambda folder: write(folder / "empty.dat", b""), ranvik.NotADatabaseError),
        # C would open the path up to the NUL.
        (lambda folder: f"{write(folder / 'x.dat', b'')}\0.dat", ranvik.InvalidArgumentError),
    ],
    ids=["missing", "a folder", "a text file", "an empty file", "a NUL in the path"],
)
def test_a_file_that_cannot_be_opened_raises_its_error(tmp_path: Path, make, error):
    path = make(tmp_path)
    with pytest.raises(error, match=re.escape(str(path).split("\0")[0])):
        ranvik.Database(path)


def write(path: Path, data: bytes) -> Path:
    path.write_bytes(data)
    return path

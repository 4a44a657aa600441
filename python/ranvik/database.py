"""Looking addresses up in a local database file."""

from __future__ import annotations

import contextlib
import ctypes
import ipaddress
import os
import threading
import weakref
from collections.abc import Callable, Iterator
from dataclasses import dataclass

from ranvik import _native
from ranvik._arguments import c_path, c_string
from ranvik.errors import InvalidArgumentError, NotFoundError, OutOfMemoryError, check, error_of

#: An IPv4 address: dotted text ("1.2.3.4"), its 32-bit number, or an IPv4Address.
Address = str | int | ipaddress.IPv4Address

# How the database holds its texts.
TEXT_ENCODING = "gbk"


@dataclass(frozen=True, slots=True)
class Record:
    """One record of a database: the range [start, end] and its two texts.

    `country_bytes` and `area_bytes` are the texts as the database holds
    them, GBK bytes; `country` and `area` are the same decoded to str, with
    U+FFFD in place of a byte sequence that is no GBK.
    """

    start: ipaddress.IPv4Address
    end: ipaddress.IPv4Address
    country_bytes: bytes
    area_bytes: bytes

    @property
    def country(self) -> str:
        return self.country_bytes.decode(TEXT_ENCODING, errors="replace")

    @property
    def area(self) -> str:
        return self.area_bytes.decode(TEXT_ENCODING, errors="replace")

    @classmethod
    def _from_native(cls, record: _native.Record) -> Record:
        return cls(
            ipaddress.IPv4Address(record.start_ip),
            ipaddress.IPv4Address(record.end_ip),
            record.country or b"",
            record.area or b"",
        )


class _SharedUse:
    """Any number of threads at once in `with use:` (the lookups only read
    the handle), and one alone in `with use.alone():`, once the others are
    out (closing the handle frees what they read)."""

    def __init__(self) -> None:
        self._turn = threading.Condition(threading.Lock())
        self._users = 0
        self._closing = False

    def __enter__(self) -> None:
        with self._turn:
            while self._closing:
                self._turn.wait()
            self._users += 1

    def __exit__(self, *exception: object) -> None:
        with self._turn:
            self._users -= 1
            if self._users == 0:
                self._turn.notify_all()

    @contextlib.contextmanager
    def alone(self) -> Iterator[None]:
        with self._turn:
            # Set first, so that new lookups cannot keep the closer waiting.
            self._closing = True
            self._turn.wait_for(lambda: self._users == 0)
            try:
                yield
            finally:
                self._closing = False
                self._turn.notify_all()


class Database:
    """A database file opened for lookups (ranvik_db of the client library).

    The file is mapped read-only; an update may replace it while it is open,
    and the Database keeps reading the file it opened: open a new one to see
    the update. Use it as a context manager, or call close().

    A Database may be shared by any number of threads, which look up in
    parallel: the library's lookups only read the handle, and run without
    the interpreter's lock. close() waits for the lookups under way.

    Raises NotFoundError, InputOutputError, NotADatabaseError, TooLargeError
    or OutOfMemoryError, with the library's message, when the file cannot be
    opened.
    """

    def __init__(self, path: str | os.PathLike[str]) -> None:
        self._use = _SharedUse()
        self._closed = False
        self._path = os.fspath(path)
        path_argument = c_path(path)
        lib = _native.library()
        handle = lib.ranvik_db_new()
        if not handle:
            raise MemoryError("no memory for a database handle")
        self._handle = handle
        self._finalizer = weakref.finalize(self, lib.ranvik_db_free, handle)
        check(lib.ranvik_db_open(handle, path_argument), lib.ranvik_db_message(handle))

    @property
    def path(self) -> str:
        return self._path

    @property
    def record_count(self) -> int:
        """The record count, its version record included; 0 once closed."""
        with self._use:
            return int(_native.library().ranvik_db_record_count(self._handle))

    @property
    def version(self) -> int:
        """The release date as a number (20261220), 0 when the version record
        holds none or once closed."""
        with self._use:
            return int(_native.library().ranvik_db_version(self._handle))

    def lookup(self, address: Address) -> Record:
        """The record whose range holds `address`.

        An address in a gap between two ranges gives the earlier record;
        compare its `end` with the address to tell. Raises
        InvalidArgumentError for an address that is no IPv4 address (as
        text: four decimal numbers of 0 to 255, dotted), or when the
        database is closed.
        """
        lib = _native.library()
        if isinstance(address, str):
            return self._record(lib.ranvik_db_lookup_text, c_string(address), {
                InvalidArgumentError.error: lambda: f"{address!r}: not an IPv4 address (four decimal numbers of 0 "
                                                    "to 255, dotted)",
                OutOfMemoryError.error: lambda: f"no memory to read an address text of {len(address)} characters",
            })
        if isinstance(address, ipaddress.IPv4Address):
            address = int(address)
        if isinstance(address, bool) or not isinstance(address, int) or not 0 <= address <= 0xFFFFFFFF:
            raise InvalidArgumentError(f"{address!r}: not an IPv4 address")
        return self._record(lib.ranvik_db_lookup, address, {})

    def record(self, number: int) -> Record:
        """Record `number`, counted from 1 up to record_count (the version
        record is the last). Raises NotFoundError for another number, and
        InvalidArgumentError when the database is closed."""
        def outside() -> str:
            return f"record {number}: the database has records 1 to {self.record_count}"

        if not 0 <= number <= 0xFFFFFFFF:
            raise NotFoundError(outside())
        return self._record(_native.library().ranvik_db_record, number, {NotFoundError.error: outside})

    def __iter__(self) -> Iterator[Record]:
        """Every record in file order, the version record last. Raises
        InvalidArgumentError when the database is closed."""
        # Record 1 exists in every database (the version record at least),
        # so asking for it raises for a closed one.
        yield self.record(1)
        for number in range(2, self.record_count + 1):
            yield self.record(number)

    def __len__(self) -> int:
        return self.record_count

    def close(self) -> None:
        """Closes the database, once the lookups under way have ended; lookups
        then raise InvalidArgumentError."""
        with self._use.alone():
            _native.library().ranvik_db_close(self._handle)
            self._closed = True

    def __enter__(self) -> Database:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"ranvik.Database({self._path!r})"

    def _record(self, function: Callable[..., int], argument: object,
                reasons: dict[int, Callable[[], str]]) -> Record:
        """The record that `function` finds; else the exception of its error
        value, with the reason that `reasons` gives for it (the library's
        name of the value for one that it does not list)."""
        found = _native.Record()
        with self._use:
            error = function(self._handle, argument, ctypes.byref(found))
            if error == _native.OK:
                # The texts are copied out while the handle cannot be closed:
                # they stay valid only until then.
                return Record._from_native(found)
            closed = self._closed
        if closed and error == InvalidArgumentError.error:
            raise error_of(error, f"{self._path}: no database is open")
        reason = reasons.get(error)
        raise error_of(error, reason() if reason else _native.text(_native.library().ranvik_error_name(error)))

"""Applying a patch, and taking a database to a publisher's newest release."""

from __future__ import annotations

import ctypes
import enum
import math
import os
from collections.abc import Callable
from dataclasses import dataclass

from ranvik import _native
from ranvik._arguments import c_path, c_string
from ranvik.errors import InvalidArgumentError, check

#: Called during downloads with the URL being fetched, its bytes so far, and
#: its announced size (0 when unknown).
Progress = Callable[[str, int, int], None]


class Route(enum.IntEnum):
    """How an update took the database to the newest release."""

    NONE = 0  #: nothing was downloaded: the database was up to date
    DIRECT = 1  #: the patch from the database's version to the newest
    CHAIN = 2  #: the patches from release to release
    FULL = 3  #: the full copy of the newest release


@dataclass(frozen=True, slots=True)
class UpdateReport:
    """How an update went.

    `failed_routes` routes were tried and failed before `route` succeeded;
    `message` then holds their reasons, one a line ("" when none failed).
    `bytes_downloaded` counts every byte received, failed routes included.
    """

    old_version: int  #: the database's version before; 0 when there was none
    new_version: int  #: the newest release's version
    changed: bool  #: whether the database file was replaced or created
    route: Route
    steps: int  #: the files the route applied: patches, or 1 for the full copy
    failed_routes: int
    bytes_downloaded: int
    message: str


class _Updater:
    """An updater handle of the library, for one call; frees it at the end."""

    def __init__(self) -> None:
        self.lib = _native.library()
        self.handle = self.lib.ranvik_updater_new()
        if not self.handle:
            raise MemoryError("no memory for an updater")

    def __enter__(self) -> _Updater:
        return self

    def __exit__(self, *exception: object) -> None:
        self.lib.ranvik_updater_free(self.handle)

    def check(self, error: int) -> None:
        check(error, self.lib.ranvik_updater_message(self.handle))


def apply_patch(
    db_path: str | os.PathLike[str],
    patch_path: str | os.PathLike[str],
    out_path: str | os.PathLike[str] | None = None,
    sha256: str | None = None,
) -> None:
    """Applies the patch file to the database and writes the result to
    `out_path` (the database itself when None), whole or not at all.

    Checks the patch, that it leads from the database's release, and that
    the result is the release the patch names; with `sha256` (64 hexadecimal
    digits), also the result's SHA-256. Raises InvalidArgumentError,
    NotFoundError, InputOutputError, NotADatabaseError, BadPatchError,
    PatchMismatchError, ResultMismatchError, TooLargeError or
    OutOfMemoryError; the files are then as they were.
    """
    paths = [c_path(path) for path in (db_path, patch_path, db_path if out_path is None else out_path)]
    with _Updater() as updater:
        updater.check(
            updater.lib.ranvik_apply_patch(
                updater.handle, *paths, None if sha256 is None else c_string(sha256)
            )
        )


def update(
    db_path: str | os.PathLike[str],
    base_url: str,
    *,
    timeout: float | None = None,
    retries: int | None = None,
    progress: Progress | None = None,
) -> UpdateReport:
    """Takes the database at `db_path` to the newest release that the
    publisher under `base_url` serves (base_url/versions.txt names it).

    The library chooses the route with the fewest bytes (the direct patch,
    the chain of patches, or the full copy), checks every step and replaces
    the file atomically only at the end; a missing file is created from the
    full copy. `timeout` is how long to wait, in seconds, for a connection
    and for each next byte of an answer (the library's defaults without it:
    15 and 30 seconds); `retries` how many times a download that failed for
    a transient reason is tried again (2 without it, at most 10).

    `progress` is called during downloads in the calling thread. An
    exception that it raises does not stop the update: it is raised once the
    update has ended.

    Returns the report when the database is the newest release afterwards,
    changed or not. Raises the error of the last route tried otherwise
    (InvalidArgumentError, InputOutputError, NetworkError,
    BadPublicationError, TryLaterError, ResultMismatchError, BadPatchError,
    TooLargeError, OutOfMemoryError), and the database is as it was.
    """
    with _Updater() as updater:
        lib = updater.lib
        if timeout is not None:
            # The library counts the wait for the next byte in whole seconds.
            connect_ms = _setting("timeout", math.ceil(timeout * 1000))
            stall_seconds = _setting("timeout", math.ceil(timeout))
            updater.check(lib.ranvik_updater_set_timeouts(updater.handle, connect_ms, stall_seconds))
        if retries is not None:
            updater.check(lib.ranvik_updater_set_retries(updater.handle, _setting("retries", retries)))
        raised: list[BaseException] = []
        if progress is not None:

            def report_progress(_context: object, url: bytes, received: int, total: int) -> None:
                if raised:
                    return
                try:
                    progress(_native.text(url), received, total)
                except BaseException as exception:  # noqa: BLE001 - raised once the update has ended
                    raised.append(exception)

            callback = _native.PROGRESS_FN(report_progress)
            updater.check(lib.ranvik_updater_set_progress(updater.handle, callback, None))
        error = lib.ranvik_update(updater.handle, c_path(db_path), c_string(base_url))
        if raised:
            raise raised[0]
        updater.check(error)
        report = _native.UpdateReport()
        updater.check(lib.ranvik_updater_report(updater.handle, ctypes.byref(report)))
        return UpdateReport(
            old_version=report.old_version,
            new_version=report.new_version,
            changed=bool(report.changed),
            route=Route(report.route),
            steps=report.steps,
            failed_routes=report.failed_routes,
            bytes_downloaded=report.bytes_downloaded,
            message=_native.text(lib.ranvik_updater_message(updater.handle)),
        )


def _setting(name: str, value: int) -> int:
    """`value` for the library's uint32_t, which would wrap a negative or too
    large one around."""
    if not 0 <= value <= 0xFFFFFFFF:
        raise InvalidArgumentError(f"{name}: {value} is out of range")
    return value

"""Applying a patch, and taking a database to a publisher's newest release."""

from __future__ import annotations

import ctypes
import enum
import math
import os
from collections.abc import Callable, Sequence
from dataclasses import dataclass

from ranvik import _native
from ranvik._arguments import c_path, c_string
from ranvik.errors import InvalidArgumentError, check

#: Called during downloads with the URL being fetched, its bytes so far, and
#: its announced size (0 when unknown); returning False stops the update.
Progress = Callable[[str, int, int], bool | None]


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


# The report's fields and their numbers (ranvik_report_field).
_REPORT_FIELDS = {
    "old_version": 1,
    "new_version": 2,
    "changed": 3,
    "route": 4,
    "steps": 5,
    "failed_routes": 6,
    "bytes_downloaded": 7,
}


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

    def set(self, function: str, *arguments: object) -> None:
        """Calls the library's setting `function` with the handle and `arguments`."""
        self.check(getattr(self.lib, function)(self.handle, *arguments))

    def report(self) -> UpdateReport:
        """The report of the handle's last update, from the library's fields."""
        fields: dict[str, object] = {}
        for name, number in _REPORT_FIELDS.items():
            value = ctypes.c_uint64()
            self.check(self.lib.ranvik_updater_report_field(self.handle, number, ctypes.byref(value)))
            fields[name] = value.value
        fields["changed"] = bool(fields["changed"])
        fields["route"] = Route(fields["route"])
        return UpdateReport(**fields, message=_native.text(self.lib.ranvik_updater_message(self.handle)))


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
            updater.lib.ranvik_apply_patch(updater.handle, *paths, None if sha256 is None else c_string(sha256))
        )


def update(
    db_path: str | os.PathLike[str],
    base_url: str,
    *,
    keys: Sequence[str] = (),
    allow_older: bool = False,
    max_age_days: int | None = None,
    timeout: float | None = None,
    max_time: float | None = None,
    retries: int | None = None,
    progress: Progress | None = None,
) -> UpdateReport:
    """Takes the database at `db_path` to the newest release that the
    publisher under `base_url` serves (base_url/versions.txt names it).

    The library chooses the route with the fewest bytes (the direct patch,
    the chain of patches, or the full copy), checks every step and replaces
    the file atomically only at the end; a missing file is created from the
    full copy.

    `keys` are the publisher's public keys, each the line that `ranvik key
    generate` prints or the whole text of its release.pub (two while the
    publisher rolls its key over). With keys, only a manifest that one of
    them signed is trusted, and it names the release, not versions.txt. The
    database never goes back to an older release unless `allow_older`.
    `max_age_days` refuses a manifest written longer ago than that (by the
    time it states, which a signed manifest vouches for).

    `timeout` is how long to wait, in seconds, for a connection and for each
    next byte of an answer (the library's defaults without it: 15 and 30
    seconds); `max_time` the longest, in seconds, that the whole update may
    take, every retry included (600 without it); `retries` how many times a
    download that failed for a transient reason is tried again (2 without
    it, at most 10).

    `progress` is called during downloads in the calling thread, with the
    URL being fetched, its bytes so far and its announced size (0 when
    unknown). Returning False stops the update with CancelledError; an
    exception that it raises (KeyboardInterrupt too) stops it as well and is
    raised in its place. Any other return value goes on.

    Returns the report when the database is the newest release afterwards,
    changed or not. Otherwise the database is as it was, and the error
    raised is: InvalidArgumentError for a wrong argument or setting;
    UnsignedError, UnknownKeyError, BadSignatureError, OlderReleaseError or
    StalePublicationError when the publication is refused before any route;
    CancelledError; else the error of the last route tried
    (InputOutputError, NetworkError, BadPublicationError, TryLaterError,
    ResultMismatchError, BadPatchError, TooLargeError, OutOfMemoryError).
    """
    if isinstance(keys, (str, bytes)):
        raise TypeError("keys: a list of key texts, not one text")
    key_texts = [c_string(key) for key in keys]
    with _Updater() as updater:
        if timeout is not None:
            # The library counts the wait for the next byte in whole seconds.
            updater.set("ranvik_updater_set_timeouts", _setting("timeout", math.ceil(timeout * 1000)),
                        _setting("timeout", math.ceil(timeout)))
        if max_time is not None:
            updater.set("ranvik_updater_set_max_time", _setting("max_time", math.ceil(max_time)))
        if retries is not None:
            updater.set("ranvik_updater_set_retries", _setting("retries", retries))
        if key_texts:
            updater.set("ranvik_updater_set_public_keys", (ctypes.c_char_p * len(key_texts))(*key_texts),
                        len(key_texts))
        if allow_older:
            updater.set("ranvik_updater_set_allow_older", 1)
        if max_age_days is not None:
            # The library's 0 would take a manifest of any age.
            updater.set("ranvik_updater_set_max_age", _setting("max_age_days", max_age_days, least=1))
        raised: list[BaseException] = []
        if progress is not None:

            def check_progress(_context: object, url: bytes, received: int, total: int) -> int:
                try:
                    return int(progress(_native.text(url), received, total) is False)
                except BaseException as exception:  # noqa: BLE001 - raised once the update has stopped
                    raised.append(exception)
                    return 1

            callback = _native.PROGRESS_CHECK_FN(check_progress)
            updater.set("ranvik_updater_set_progress_check", callback, None)
        error = updater.lib.ranvik_update(updater.handle, c_path(db_path), c_string(base_url))
        if raised:
            raise raised[0]
        updater.check(error)
        return updater.report()


def _setting(name: str, value: int, least: int = 0) -> int:
    """`value` for the library's uint32_t, which would wrap a negative or too
    large one around."""
    if not least <= value <= 0xFFFFFFFF:
        raise InvalidArgumentError(f"{name}: {value} is out of range")
    return value

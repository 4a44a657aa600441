"""One exception class for each error value of the client library, named as
the library names the value ("bad signature": BadSignatureError).

Every failure raises the class of its error value, a subclass of
RanvikError, with a one-line message: the library's where it gives one, for
example NetworkError("http://example.org/web/manifest.txt: HTTP status 500
(3 attempts)"); the package's own for a failed lookup, whose handle carries
no message.
"""

from __future__ import annotations

from typing import ClassVar

from ranvik import _native


class RanvikError(Exception):
    """A failure of the client library.

    `error` is its error value (a ranvik_error of client.h), `name` the
    library's short English name of it, `message` what failed and where.
    """

    error: ClassVar[int] = -1

    def __init__(self, message: str, error: int | None = None) -> None:
        super().__init__(message)
        self.message = message
        if error is not None:
            self.error = error

    @property
    def name(self) -> str:
        return _native.text(_native.library().ranvik_error_name(self.error))


class InvalidArgumentError(RanvikError, ValueError):
    """A malformed address text, URL or SHA-256 text, an empty path, a setting
    out of range, or a lookup in a closed database."""

    error = 1


class OutOfMemoryError(RanvikError, MemoryError):
    """The library could not get the memory it needed."""

    error = 2


class NotFoundError(RanvikError):
    """A local file does not exist (the database, or the patch), or a record
    number is 0 or above the record count."""

    error = 3


class InputOutputError(RanvikError):
    """The system refused to read or write a local file."""

    error = 4


class NotADatabaseError(RanvikError):
    """The file is not a database: it fails the validity rules."""

    error = 5


class BadPatchError(RanvikError):
    """The patch is damaged."""

    error = 6


class PatchMismatchError(RanvikError):
    """The patch is sound but leads from another release than the database's."""

    error = 7


class ResultMismatchError(RanvikError):
    """The result is not the release it should be: its record count, version,
    size or SHA-256 differs from what the patch header or the manifest says."""

    error = 8


class NetworkError(RanvikError):
    """A download failed: no connection, a timeout, an HTTP status other than
    200, a body cut short, a TLS certificate that is not accepted."""

    error = 9


class BadPublicationError(RanvikError):
    """The publisher's versions.txt or manifest.txt is malformed or names no
    release, or a full copy does not decode to its release."""

    error = 10


class TryLaterError(RanvikError):
    """The publisher is in the middle of a release; try again later."""

    error = 11


class TooLargeError(RanvikError):
    """An input exceeds what the formats or the library's bounds allow."""

    error = 12


class InternalError(RanvikError):
    """A failure of none of the other kinds, inside the library."""

    error = 13


class UnsignedError(RanvikError):
    """Keys are given and the publisher serves no signature beside its
    manifest, or one that is malformed."""

    error = 14


class UnknownKeyError(RanvikError):
    """The manifest is signed by a key that is not among those given:
    another publisher's, or an attacker's."""

    error = 15


class BadSignatureError(RanvikError):
    """The signature is by a key among those given, but not of these bytes:
    the manifest was changed after it was signed."""

    error = 16


class OlderReleaseError(RanvikError):
    """The publication's release is older than the database's, and going back
    was not allowed (allow_older)."""

    error = 17


class StalePublicationError(RanvikError):
    """The manifest was written longer ago than max_age_days allows, or does
    not say when."""

    error = 18


class CancelledError(RanvikError):
    """The progress callable asked the update to stop."""

    error = 19


ERROR_CLASSES: dict[int, type[RanvikError]] = {
    cls.error: cls
    for cls in (
        InvalidArgumentError,
        OutOfMemoryError,
        NotFoundError,
        InputOutputError,
        NotADatabaseError,
        BadPatchError,
        PatchMismatchError,
        ResultMismatchError,
        NetworkError,
        BadPublicationError,
        TryLaterError,
        TooLargeError,
        InternalError,
        UnsignedError,
        UnknownKeyError,
        BadSignatureError,
        OlderReleaseError,
        StalePublicationError,
        CancelledError,
    )
}


def error_of(error: int, message: str) -> RanvikError:
    """The exception of the library's `error` value (not RANVIK_OK)."""
    cls = ERROR_CLASSES.get(error)
    return RanvikError(message, error) if cls is None else cls(message)


def check(error: int, message: bytes | None) -> None:
    """Raises the exception of the library's `error` value with the library's
    `message`, unless it is RANVIK_OK."""
    if error != _native.OK:
        raise error_of(error, _native.text(message))

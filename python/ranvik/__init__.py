"""Ranvik IP-location databases from Python, over the client library.

    import ranvik

    report = ranvik.update("ranvik.dat", "https://updates.example.org/ranvik")
    with ranvik.Database("ranvik.dat") as db:
        record = db.lookup("1.0.1.7")
        print(record.start, record.end, record.country, record.area)

The package calls the installed libranvik_client through ctypes; the
environment variable RANVIK_CLIENT_LIBRARY names another copy of it (a
path). Every failure raises a subclass of RanvikError, one for each error
value of the library, with the library's message.
"""

from ranvik.database import Address, Database, Record
from ranvik.errors import (
    BadPatchError,
    BadPublicationError,
    InputOutputError,
    InvalidArgumentError,
    NetworkError,
    NotADatabaseError,
    NotFoundError,
    OutOfMemoryError,
    PatchMismatchError,
    RanvikError,
    ResultMismatchError,
    TooLargeError,
    TryLaterError,
)
from ranvik.updating import Progress, Route, UpdateReport, apply_patch, update

__all__ = [
    "Address",
    "BadPatchError",
    "BadPublicationError",
    "Database",
    "InputOutputError",
    "InvalidArgumentError",
    "NetworkError",
    "NotADatabaseError",
    "NotFoundError",
    "OutOfMemoryError",
    "PatchMismatchError",
    "Progress",
    "RanvikError",
    "Record",
    "ResultMismatchError",
    "Route",
    "TooLargeError",
    "TryLaterError",
    "UpdateReport",
    "apply_patch",
    "update",
]

"""Ranvik IP-location databases from Python, over the client library.

    import ranvik

    report = ranvik.update("ranvik.dat", "https://updates.example.org/ranvik",
                           keys=["RWS1n2D0C51ZIm5h1MU1wQ0ag4vBh+QHfSlJmex4XxC/ylnd3dIZc/5d"])
    with ranvik.Database("ranvik.dat") as db:
        record = db.lookup("1.0.1.7")
        print(record.start, record.end, record.country, record.area)

The package calls the installed libranvik_client through ctypes; the
environment variable RANVIK_CLIENT_LIBRARY names another copy of it (a
path). Every failure raises a subclass of RanvikError, one for each error
value of the library, with the library's message where it gives one.
"""

from ranvik import _native
from ranvik.database import Address, Database, Record
from ranvik.errors import (
    BadPatchError,
    BadPublicationError,
    BadSignatureError,
    CancelledError,
    InputOutputError,
    InternalError,
    InvalidArgumentError,
    NetworkError,
    NotADatabaseError,
    NotFoundError,
    OlderReleaseError,
    OutOfMemoryError,
    PatchMismatchError,
    RanvikError,
    ResultMismatchError,
    StalePublicationError,
    TooLargeError,
    TryLaterError,
    UnknownKeyError,
    UnsignedError,
)
from ranvik.updating import Progress, Route, UpdateReport, apply_patch, update

#: The package's version, the project's; the library's may be newer.
__version__ = "1.0.0"


def library_version() -> str:
    """The version of the client library that is loaded ("1.0.0"), which
    loads it. Raises OSError when it cannot be loaded."""
    return _native.text(_native.library().ranvik_client_version())


__all__ = [
    "Address",
    "BadPatchError",
    "BadPublicationError",
    "BadSignatureError",
    "CancelledError",
    "Database",
    "InputOutputError",
    "InternalError",
    "InvalidArgumentError",
    "NetworkError",
    "NotADatabaseError",
    "NotFoundError",
    "OlderReleaseError",
    "OutOfMemoryError",
    "PatchMismatchError",
    "Progress",
    "RanvikError",
    "Record",
    "ResultMismatchError",
    "Route",
    "StalePublicationError",
    "TooLargeError",
    "TryLaterError",
    "UnknownKeyError",
    "UnsignedError",
    "UpdateReport",
    "__version__",
    "apply_patch",
    "library_version",
    "update",
]

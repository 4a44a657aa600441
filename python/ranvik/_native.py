"""The C interface of libranvik_client (include/ranvik/client.h) through ctypes.

The library is the one that the environment variable RANVIK_CLIENT_LIBRARY
names (a path), or else the one that the system's dynamic loader finds under
its soname, libranvik_client.so.1: in its standard folders, or in those of
LD_LIBRARY_PATH. It is loaded at the first use, once per process.
"""

from __future__ import annotations

import ctypes
import functools
import os

LIBRARY_VARIABLE = "RANVIK_CLIENT_LIBRARY"
# Any 1.x library keeps the C interface of 1.0, which this module binds.
SONAME = "libranvik_client.so.1"

OK = 0


class Record(ctypes.Structure):
    _fields_ = [
        ("start_ip", ctypes.c_uint32),
        ("end_ip", ctypes.c_uint32),
        ("country", ctypes.c_char_p),
        ("area", ctypes.c_char_p),
    ]


# Returns 0 to go on with the update, any other value to stop it.
PROGRESS_CHECK_FN = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint64,
                                     ctypes.c_uint64)

_handle = ctypes.c_void_p
_text = ctypes.c_char_p
_u32 = ctypes.c_uint32
_status = ctypes.c_int32
_i32 = ctypes.c_int32

# Every function that the package calls: name, result type, argument types.
_FUNCTIONS = [
    ("ranvik_client_version", _text, []),
    ("ranvik_error_name", _text, [_status]),
    ("ranvik_db_new", _handle, []),
    ("ranvik_db_free", None, [_handle]),
    ("ranvik_db_open", _status, [_handle, _text]),
    ("ranvik_db_close", None, [_handle]),
    ("ranvik_db_record_count", _u32, [_handle]),
    ("ranvik_db_version", _u32, [_handle]),
    ("ranvik_db_lookup", _status, [_handle, _u32, ctypes.POINTER(Record)]),
    ("ranvik_db_lookup_text", _status, [_handle, _text, ctypes.POINTER(Record)]),
    ("ranvik_db_record", _status, [_handle, _u32, ctypes.POINTER(Record)]),
    ("ranvik_db_message", _text, [_handle]),
    ("ranvik_updater_new", _handle, []),
    ("ranvik_updater_free", None, [_handle]),
    ("ranvik_updater_set_timeouts", _status, [_handle, _u32, _u32]),
    ("ranvik_updater_set_max_time", _status, [_handle, _u32]),
    ("ranvik_updater_set_retries", _status, [_handle, _u32]),
    ("ranvik_updater_set_progress_check", _status, [_handle, PROGRESS_CHECK_FN, ctypes.c_void_p]),
    ("ranvik_updater_set_public_keys", _status, [_handle, ctypes.POINTER(_text), _u32]),
    ("ranvik_updater_set_allow_older", _status, [_handle, _i32]),
    ("ranvik_updater_set_max_age", _status, [_handle, _u32]),
    ("ranvik_apply_patch", _status, [_handle, _text, _text, _text, _text]),
    ("ranvik_update", _status, [_handle, _text, _text]),
    ("ranvik_updater_report_field", _status, [_handle, _i32, ctypes.POINTER(ctypes.c_uint64)]),
    ("ranvik_updater_message", _text, [_handle]),
]


@functools.cache
def library() -> ctypes.CDLL:
    """The loaded client library, its functions typed as client.h declares them.

    Raises OSError when the library cannot be found or loaded.
    """
    loaded = ctypes.CDLL(os.environ.get(LIBRARY_VARIABLE) or SONAME)
    for name, result, arguments in _FUNCTIONS:
        function = getattr(loaded, name)
        function.restype = result
        function.argtypes = arguments
    return loaded


def text(value: bytes | None) -> str:
    """A UTF-8 text of the library (a message or a name) as str."""
    return (value or b"").decode("utf-8", errors="replace")

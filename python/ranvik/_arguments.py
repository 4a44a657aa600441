"""Arguments of Python's as the library's C strings take them."""

from __future__ import annotations

import os

from ranvik.errors import InvalidArgumentError


def c_string(text: str | bytes) -> bytes:
    """`text` as a NUL-terminated UTF-8 string of C. Raises InvalidArgumentError
    for a NUL within it, where C would see the text end."""
    data = text.encode("utf-8", errors="surrogateescape") if isinstance(text, str) else text
    if b"\0" in data:
        raise InvalidArgumentError(f"{text!r}: a NUL character within the text")
    return data


def c_path(path: str | os.PathLike[str]) -> bytes:
    """A path as the library takes it: bytes, UTF-8 on this system."""
    return c_string(os.fsencode(path))

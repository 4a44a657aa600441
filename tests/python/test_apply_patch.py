"""ranvik.apply_patch on the published patches: the result is the newer
release; each failure raises its exception and leaves the files as they
were; every error value of the library has its class."""

from __future__ import annotations

import hashlib
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import ranvik
from ranvik.errors import ERROR_CLASSES
from conftest import Publication


def snapshot(folder: Path) -> dict[str, bytes]:
    return {path.name: path.read_bytes() for path in folder.iterdir() if path.is_file()}


@pytest.fixture
def files(publication: Publication, tmp_path: Path) -> Path:
    """The first two releases and the patch between them, in a folder of their own."""
    for k in (0, 1):
        shutil.copyfile(publication.archive(k), tmp_path / f"{k}.dat")
    shutil.copyfile(publication.patch(0, 1), tmp_path / "0-1.dif")
    shutil.copyfile(publication.patch(1, 2), tmp_path / "1-2.dif")
    return tmp_path


@pytest.mark.parametrize("out", ["out.dat", "0.dat"], ids=["another file", "in place"])
def test_the_patch_gives_the_newer_release(files: Path, out: str):
    newer = (files / "1.dat").read_bytes()
    ranvik.apply_patch(files / "0.dat", files / "0-1.dif", files / out, sha256=hashlib.sha256(newer).hexdigest())
    assert (files / out).read_bytes() == newer


def test_without_an_output_path_the_database_itself_is_patched(files: Path):
    ranvik.apply_patch(files / "0.dat", files / "0-1.dif")
    assert (files / "0.dat").read_bytes() == (files / "1.dat").read_bytes()


def damaged_header(files: Path) -> None:
    patch = files / "0-1.dif"
    data = bytearray(patch.read_bytes())
    data[12] ^= 0xFF
    patch.write_bytes(bytes(data))


def sparse_patch(size: int):
    def make(files: Path) -> None:
        with (files / "0-1.dif").open("r+b") as patch:
            patch.truncate(size)

    return make


# Each case: how the folder is prepared, the arguments (names in the folder),
# and the error.
FAILURES = {
    "a damaged header": (damaged_header, ("0.dat", "0-1.dif", "out.dat"), {}, ranvik.BadPatchError),
    "a patch from another release": (None, ("0.dat", "1-2.dif", "out.dat"), {}, ranvik.PatchMismatchError),
    "another SHA-256": (None, ("0.dat", "0-1.dif", "out.dat"), {"sha256": "0" * 64}, ranvik.ResultMismatchError),
    "a SHA-256 that is none": (None, ("0.dat", "0-1.dif", "out.dat"), {"sha256": "xyz"}, ranvik.InvalidArgumentError),
    "no patch": (None, ("0.dat", "missing.dif", "out.dat"), {}, ranvik.NotFoundError),
    "no database": (None, ("missing.dat", "0-1.dif", "out.dat"), {}, ranvik.NotFoundError),
    "a patch as the database": (None, ("0-1.dif", "0-1.dif", "out.dat"), {}, ranvik.NotADatabaseError),
    "an output below a file": (None, ("0.dat", "0-1.dif", "1.dat/out.dat"), {}, ranvik.NotFoundError),  # no folder has the name
    "a patch larger than any": (sparse_patch(257 << 20), ("0.dat", "0-1.dif", "out.dat"), {}, ranvik.TooLargeError),
    "an empty path": (None, ("0.dat", "0-1.dif", ""), {}, ranvik.InvalidArgumentError),
    "a NUL in a path": (None, ("0.dat", "0-1.dif", "out.dat\0"), {}, ranvik.InvalidArgumentError),
}


@pytest.mark.parametrize("prepare, arguments, settings, error", FAILURES.values(), ids=FAILURES.keys())
def test_a_failed_patch_raises_its_error_and_leaves_the_files_as_they_were(
    files: Path, prepare, arguments: tuple[str, ...], settings: dict, error: type[ranvik.RanvikError]
):
    if prepare is not None:
        prepare(files)
    before = snapshot(files)
    with pytest.raises(error) as raised:
        ranvik.apply_patch(*(files / name if name else "" for name in arguments), **settings)
    assert raised.value.message
    assert type(raised.value).error == raised.value.error
    assert snapshot(files) == before


def test_memory_that_runs_out_raises_out_of_memory_and_leaves_the_files_as_they_were(files: Path):
    # A patch file of 200 MiB, read whole, in a process that may not map that much more.
    sparse_patch(200 << 20)(files)
    before = snapshot(files)
    script = """
import re, resource, sys
import ranvik, ranvik._native
ranvik._native.library()
mapped = int(re.search(r"VmSize:\\s+(\\d+) kB", open("/proc/self/status").read()).group(1)) * 1024
resource.setrlimit(resource.RLIMIT_AS, (mapped + (64 << 20), resource.RLIM_INFINITY))
try:
    ranvik.apply_patch(*sys.argv[1:])
except ranvik.OutOfMemoryError as error:
    print(error.name)
"""
    shown = subprocess.run([sys.executable, "-c", script, files / "0.dat", files / "0-1.dif", files / "out.dat"],
                           capture_output=True, text=True, env=os.environ)
    assert (shown.returncode, shown.stdout) == (0, "out of memory\n"), shown.stderr
    assert snapshot(files) == before


def test_every_error_value_of_the_library_has_a_class_of_its_own_named_as_the_library_names_it():
    names = {error: cls("").name for error, cls in ERROR_CLASSES.items()}
    assert sorted(names) == list(range(1, len(names) + 1))
    assert "unknown" not in names.values()
    # The value after the last is none the library knows.
    assert ranvik.RanvikError("", len(names) + 1).name == "unknown"
    for error, cls in ERROR_CLASSES.items():
        # "input/output": InputOutputError, "not a database": NotADatabaseError.
        assert cls.__name__ == "".join(word.capitalize() for word in re.split("[ /]", names[error])) + "Error"
        assert issubclass(cls, ranvik.RanvikError) and getattr(ranvik, cls.__name__) is cls


def test_the_package_and_the_library_are_the_projects_version():
    from importlib.metadata import version

    cmake = (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    project = re.search(r"project\(Ranvik VERSION ([0-9.]+)", cmake).group(1)
    assert version("ranvik") == ranvik.__version__ == ranvik.library_version() == project

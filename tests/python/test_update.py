"""ranvik.update over nginx: clients at every earlier release and without a
database reach the newest; the report, the progress callback; and each
failure raises its exception and leaves the client's file as it was."""

from __future__ import annotations

import re
import shutil
import subprocess
import sys
from collections.abc import Callable
from pathlib import Path

import pytest

import ranvik
from conftest import REPOSITORY, Programs, Publication


class Client:
    """A client's folder holding the database of release `held` (none for None)."""

    def __init__(self, folder: Path, publication: Publication, held: int | None) -> None:
        self.folder = folder / "client"
        self.folder.mkdir()
        self.db = self.folder / "client.dat"
        if held is not None:
            shutil.copyfile(publication.archive(held), self.db)
        self.before = self.db.read_bytes() if held is not None else None

    def entries(self) -> list[str]:
        return sorted(entry.name for entry in self.folder.iterdir())

    def expect_unchanged(self) -> None:
        """The database as it was, or still none, and no file left beside it but
        the lock file of the updates' turns."""
        left = [name for name in self.entries() if name != "client.dat.lock"]
        if self.before is None:
            assert left == []
        else:
            assert left == ["client.dat"]
            assert self.db.read_bytes() == self.before


def manifest_full_size(publication: Publication, k: int) -> int:
    manifest = (publication.web / "manifest.txt").read_text()
    return int(re.search(rf"^{publication.versions[k]} .* (\d+)$", manifest, re.M).group(1))


@pytest.mark.parametrize("held", [0, 1, None], ids=["first release", "second release", "no database"])
def test_every_earlier_release_and_no_database_reach_the_newest_over_nginx(
    publication: Publication, serve, tmp_path: Path, held: int | None
):
    newest = len(publication.versions) - 1
    # The fewest bytes: the chain of two patches from the first release
    # (there is no direct one) unless the full copy is smaller.
    full_size = manifest_full_size(publication, newest)
    chain_size = publication.patch(0, 1).stat().st_size + publication.patch(1, 2).stat().st_size
    expected = {
        0: (ranvik.Route.CHAIN, 2) if chain_size <= full_size else (ranvik.Route.FULL, 1),
        1: (ranvik.Route.DIRECT, 1),
        None: (ranvik.Route.FULL, 1),
    }[held]
    client = Client(tmp_path, publication, held)
    report = ranvik.update(client.db, serve(publication.web), timeout=5, retries=0)
    assert client.db.read_bytes() == publication.newest.read_bytes()
    assert client.entries() == ["client.dat", "client.dat.lock"]
    assert (report.route, report.steps) == expected
    assert report.old_version == (0 if held is None else int(publication.versions[held]))
    assert report.new_version == int(publication.versions[newest])
    assert (report.changed, report.failed_routes, report.message) == (True, 0, "")
    assert report.bytes_downloaded > 0


def test_a_client_at_the_newest_release_downloads_only_the_lists(publication: Publication, serve, tmp_path: Path):
    client = Client(tmp_path, publication, len(publication.versions) - 1)
    base_url = serve(publication.web)
    seen: list[str] = []
    report = ranvik.update(client.db, base_url, progress=lambda url, received, total: seen.append(url))
    client.expect_unchanged()
    assert (report.route, report.changed, report.steps) == (ranvik.Route.NONE, False, 0)
    assert report.old_version == report.new_version == int(publication.versions[-1])
    assert set(seen) == {f"{base_url}/versions.txt", f"{base_url}/manifest.txt"}


def test_progress_tells_each_download_up_to_its_size(publication: Publication, serve, tmp_path: Path):
    client = Client(tmp_path, publication, 1)
    base_url = serve(publication.web)
    calls: list[tuple[str, int, int]] = []
    ranvik.update(client.db, base_url, progress=lambda *call: calls.append(call))
    patch = publication.patch(1, 2)
    patch_url = f"{base_url}/{patch.relative_to(publication.web).as_posix()}"
    for url in {url for url, _, _ in calls}:
        received = [r for u, r, _ in calls if u == url]
        assert received == sorted(received), url
    last = [(received, total) for url, received, total in calls if url == patch_url][-1]
    assert last == (patch.stat().st_size, patch.stat().st_size)


def test_an_exception_of_progress_is_raised_once_the_update_has_ended(publication: Publication, serve, tmp_path: Path):
    client = Client(tmp_path, publication, 1)

    def progress(url: str, received: int, total: int) -> None:
        raise KeyError(url)

    with pytest.raises(KeyError, match="versions.txt"):
        ranvik.update(client.db, serve(publication.web), progress=progress)
    assert client.db.read_bytes() == publication.newest.read_bytes()


def test_an_update_that_succeeds_on_another_route_reports_why_the_first_failed(
    publication: Publication, serve, tmp_path: Path
):
    web = shutil.copytree(publication.web, tmp_path / "web")
    damaged = web / publication.patch(1, 2).relative_to(publication.web)
    damaged.write_bytes(b"\0" * 8 + damaged.read_bytes()[8:])
    client = Client(tmp_path, publication, 1)
    report = ranvik.update(client.db, serve(web), retries=0)
    assert client.db.read_bytes() == publication.newest.read_bytes()
    assert (report.route, report.failed_routes) == (ranvik.Route.FULL, 1)
    assert damaged.name in report.message


def replace_in(name: str, pattern: str, replacement: str) -> Callable[[Path, Publication], None]:
    """A change of the web folder: the file `name` with `pattern` replaced."""

    def change(web: Path, publication: Publication) -> None:
        path = web / name
        path.write_text(re.sub(pattern, replacement, path.read_text(), flags=re.M), newline="")

    return change


def newest_line_field(field: int, value: str) -> Callable[[Path, Publication], None]:
    """A change of the web folder: one field of the newest release's manifest line."""

    def change(web: Path, publication: Publication) -> None:
        path = web / "manifest.txt"
        lines = path.read_text().split("\n")
        fields = lines[-2].split(" ")
        fields[field] = value
        lines[-2] = " ".join(fields)
        path.write_text("\n".join(lines), newline="")

    return change


def empty(web: Path, publication: Publication) -> None:
    shutil.rmtree(web)
    web.mkdir()


def damage_newest_full_copy(web: Path, publication: Publication) -> None:
    path = web / "full" / f"{publication.versions[-1]}.dat.lzma"
    data = path.read_bytes()
    path.write_bytes(data[:13] + bytes(len(data) - 13))


@pytest.mark.parametrize(
    "held, change, error",
    [
        (0, empty, ranvik.NetworkError),
        (0, replace_in("manifest.txt", r"^2026.*$", "not a release"), ranvik.BadPublicationError),
        (0, replace_in("versions.txt", r"^\d+", "20991231"), ranvik.TryLaterError),
        (0, newest_line_field(3, "0" * 64), ranvik.ResultMismatchError),
        (None, newest_line_field(5, str(1 << 40)), ranvik.TooLargeError),
        (None, damage_newest_full_copy, ranvik.BadPublicationError),
    ],
    ids=["nothing published", "a malformed manifest", "a release not listed yet", "another SHA-256",
         "a full copy too large", "a damaged full copy"],
)
def test_a_failed_update_raises_its_error_and_leaves_the_client_as_it_was(
    publication: Publication, serve, tmp_path: Path, held: int | None, change, error: type[ranvik.RanvikError]
):
    web = shutil.copytree(publication.web, tmp_path / "web")
    change(web, publication)
    client = Client(tmp_path, publication, held)
    base_url = serve(web)
    with pytest.raises(error) as raised:
        ranvik.update(client.db, base_url, timeout=5, retries=0)
    assert base_url in raised.value.message
    client.expect_unchanged()


@pytest.mark.parametrize(
    "base_url, settings",
    [
        ("ftp://127.0.0.1/web", {}),
        ("no address", {}),
        ("http://127.0.0.1\0.example.org", {}),
        (None, {"timeout": 0}),
        (None, {"retries": 11}),
        (None, {"retries": -1}),
    ],
)
def test_a_wrong_argument_raises_invalid_argument_before_any_download(
    publication: Publication, serve, tmp_path: Path, base_url: str | None, settings: dict
):
    client = Client(tmp_path, publication, 0)
    with pytest.raises(ranvik.InvalidArgumentError) as raised:
        ranvik.update(client.db, base_url or serve(publication.web), **settings)
    assert raised.value.message
    client.expect_unchanged()


def test_a_database_path_that_is_a_folder_raises_input_output(publication: Publication, serve, tmp_path: Path):
    folder = tmp_path / "a folder"
    folder.mkdir()
    with pytest.raises(ranvik.InputOutputError, match="a folder"):
        ranvik.update(folder, serve(publication.web), retries=0)
    assert sorted(tmp_path.iterdir()) == [folder, tmp_path / "a folder.lock"]
    assert list(folder.iterdir()) == []


@pytest.mark.parametrize("held", [0, None], ids=["first release", "no database"])
def test_the_example_client_updates_and_prints_what_the_tool_prints(
    programs: Programs, publication: Publication, serve, tmp_path: Path, held: int | None
):
    client = Client(tmp_path, publication, held)
    addresses = ["1.0.1.7", "8.8.8.8", "202.96.100.1", "255.255.255.255"]
    shown = subprocess.run([sys.executable, REPOSITORY / "examples/python/update_and_lookup.py", client.db,
                            serve(publication.web), *addresses], capture_output=True, text=True, encoding="utf-8")
    assert shown.returncode == 0, shown.stderr
    first, *lookups = shown.stdout.splitlines(keepends=True)
    assert first.startswith(f"{client.db}: updated from ")
    assert "".join(lookups) == programs.run_ranvik("lookup", publication.newest, *addresses)
    assert client.db.read_bytes() == publication.newest.read_bytes()

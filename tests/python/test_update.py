"""ranvik.update over nginx: clients at every earlier release and without a
database reach the newest; the report, the progress callback and its stop;
signed publications and the keys that vouch for them, or not; and each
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


class Stop(Exception):
    """What a progress callable of a test raises."""


def stop_by_false() -> bool:
    return False


def stop_by_raising() -> bool:
    raise Stop


@pytest.mark.parametrize("stop, error", [(stop_by_false, ranvik.CancelledError), (stop_by_raising, Stop)],
                         ids=["returning False", "raising"])
@pytest.mark.parametrize("where", ["versions.txt", ".dif"], ids=["at the first list", "within the patch"])
def test_progress_that_stops_the_update_leaves_the_client_as_it_was(
    publication: Publication, serve, tmp_path: Path, stop: Callable[[], bool], error: type[Exception], where: str
):
    client = Client(tmp_path, publication, 1)
    calls = 0
    stopped_at = None

    def progress(url: str, received: int, total: int) -> bool | None:
        nonlocal calls, stopped_at
        calls += 1
        # Within the patch: once some of it has come.
        if stopped_at is None and url.endswith(where) and (where == "versions.txt" or received > 0):
            stopped_at = calls
            return stop()
        return None

    with pytest.raises(error):
        ranvik.update(client.db, serve(publication.web), progress=progress)
    client.expect_unchanged()
    # It stopped at once: no download went on.
    assert stopped_at == calls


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


def newest_release_field(name: str, value: str) -> Callable[[Path, Publication], None]:
    """A change of the web folder: the field `name` (as the manifest's column
    line names it) of the newest release's line; the manifest stays well-formed."""

    def change(web: Path, publication: Publication) -> None:
        path = web / "manifest.txt"
        lines = path.read_text().split("\n")
        columns = next(line for line in lines if line.startswith("# VERSION ")).split(" ")[1:]
        fields = lines[-2].split(" ")
        fields[columns.index(name)] = value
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
        (0, newest_release_field("RECORDS_SHA256", "0" * 64), ranvik.ResultMismatchError),
        (None, newest_release_field("SHA256", "0" * 64), ranvik.ResultMismatchError),
        (None, newest_release_field("FULL_SIZE", str(1 << 40)), ranvik.TooLargeError),
        (None, damage_newest_full_copy, ranvik.BadPublicationError),
        (0, replace_in("manifest.txt", r"^# WRITTEN .*$", "# WRITTEN 2020-01-01T00:00:00Z"),
         ranvik.StalePublicationError),
        (2, replace_in("versions.txt", r"^\d+", "20261220"), ranvik.OlderReleaseError),
    ],
    ids=["nothing published", "a malformed manifest", "a release not listed yet", "another records digest",
         "a full copy of another SHA-256", "a full copy too large", "a damaged full copy", "a stale manifest",
         "an older release"],
)
def test_a_failed_update_raises_its_error_and_leaves_the_client_as_it_was(
    publication: Publication, serve, tmp_path: Path, held: int | None, change, error: type[ranvik.RanvikError]
):
    web = shutil.copytree(publication.web, tmp_path / "web")
    change(web, publication)
    client = Client(tmp_path, publication, held)
    base_url = serve(web)
    with pytest.raises(error) as raised:
        ranvik.update(client.db, base_url, timeout=5, retries=0, max_age_days=365)
    # The library's message, naming what it refused.
    assert base_url in raised.value.message or str(client.db) in raised.value.message
    client.expect_unchanged()


def test_a_patched_result_is_checked_by_its_records_not_its_bytes(publication: Publication, serve, tmp_path: Path):
    # The SHA-256 is of the archive's bytes, which a patch's result need not
    # have in another layout; its records are the release's.
    web = shutil.copytree(publication.web, tmp_path / "web")
    newest_release_field("SHA256", "0" * 64)(web, publication)
    client = Client(tmp_path, publication, 1)
    report = ranvik.update(client.db, serve(web), retries=0)
    assert (report.route, report.changed) == (ranvik.Route.DIRECT, True)
    with ranvik.Database(client.db) as updated, ranvik.Database(publication.newest) as newest:
        assert list(updated) == list(newest)


def test_allow_older_goes_back_to_the_release_that_versions_names(publication: Publication, serve, tmp_path: Path):
    web = shutil.copytree(publication.web, tmp_path / "web")
    replace_in("versions.txt", r"^\d+", publication.versions[1])(web, publication)
    client = Client(tmp_path, publication, 2)
    report = ranvik.update(client.db, serve(web), allow_older=True)
    assert client.db.read_bytes() == publication.archive(1).read_bytes()
    assert (report.route, report.old_version, report.new_version) == (
        ranvik.Route.FULL, int(publication.versions[2]), int(publication.versions[1]))


@pytest.mark.parametrize(
    "base_url, settings",
    [
        ("ftp://127.0.0.1/web", {}),
        ("no address", {}),
        ("http://127.0.0.1\0.example.org", {}),
        (None, {"timeout": 0}),
        (None, {"retries": 11}),
        (None, {"retries": -1}),
        (None, {"max_time": 0}),
        (None, {"max_age_days": 0}),
        (None, {"keys": ["RWS not a key"]}),
        (None, {"keys": ["RWRYhaRTPgV3Ou2Jxcc+p5imlaRSJVHKKotZ8weqD6xmb1UzbiIhos8A", ""]}),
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


def test_keys_as_one_text_are_refused(publication: Publication, tmp_path: Path):
    client = Client(tmp_path, publication, 0)
    with pytest.raises(TypeError, match="a list of key texts"):
        ranvik.update(client.db, "http://127.0.0.1:9/web", keys="RWRYhaRTPgV3Ou2Jxcc+p5imlaRSJVHKKotZ8weqD6xmb1UzbiIhos8A")
    client.expect_unchanged()


@pytest.fixture(scope="module")
def other_key(programs: Programs, tmp_path_factory: pytest.TempPathFactory) -> str:
    """The public key of another publisher."""
    folder = tmp_path_factory.mktemp("other_publisher")
    programs.run_ranvik("key", "generate", folder)
    return (folder / "release.pub").read_text().splitlines()[-1]


def own_key(publication: Publication, other_key: str) -> list[str]:
    return [publication.public_key]


def another_publishers_key(publication: Publication, other_key: str) -> list[str]:
    return [other_key]


def release_pub_and_another(publication: Publication, other_key: str) -> list[str]:
    return [other_key, (publication.folder / "release.pub").read_text()]


@pytest.mark.parametrize(
    "keys, change",
    [
        (own_key, None),
        (release_pub_and_another, None),
        # The signed manifest names the release, whatever versions.txt says.
        (own_key, replace_in("versions.txt", r"^\d+", "20261120")),
    ],
    ids=["its key", "its release.pub beside another key", "versions.txt naming an older release"],
)
@pytest.mark.parametrize("held", [0, None], ids=["first release", "no database"])
def test_a_signed_publication_updates_a_client_with_its_key(
    signed_publication: Publication, other_key: str, serve, tmp_path: Path, keys, change, held: int | None
):
    web = shutil.copytree(signed_publication.web, tmp_path / "web")
    if change is not None:
        change(web, signed_publication)
    client = Client(tmp_path, signed_publication, held)
    report = ranvik.update(client.db, serve(web), keys=keys(signed_publication, other_key), max_age_days=1)
    assert client.db.read_bytes() == signed_publication.newest.read_bytes()
    assert (report.changed, report.new_version) == (True, int(signed_publication.versions[-1]))


def signed_web(publication: Publication, signed_publication: Publication) -> Publication:
    return signed_publication


def unsigned_web(publication: Publication, signed_publication: Publication) -> Publication:
    return publication


@pytest.mark.parametrize(
    "served, keys, change, error",
    [
        (signed_web, another_publishers_key, None, ranvik.UnknownKeyError),
        (unsigned_web, own_key, None, ranvik.UnsignedError),
        (signed_web, own_key, replace_in("manifest.txt", r"^# WRITTEN .*$", "# WRITTEN 2099-01-01T00:00:00Z"),
         ranvik.BadSignatureError),
        (signed_web, own_key, replace_in("manifest.txt.sig", r"^untrusted comment: .*$", "garbage"),
         ranvik.UnsignedError),
    ],
    ids=["another publisher's key", "an unsigned publication", "a manifest changed after signing",
         "a malformed signature"],
)
def test_a_publication_that_the_keys_do_not_vouch_for_leaves_the_client_as_it_was(
    publication: Publication, signed_publication: Publication, other_key: str, serve, tmp_path: Path,
    served, keys, change, error: type[ranvik.RanvikError]
):
    source = served(publication, signed_publication)
    web = shutil.copytree(source.web, tmp_path / "web")
    if change is not None:
        change(web, source)
    # The client holds the first release of both, which are the same.
    client = Client(tmp_path, signed_publication, 0)
    with pytest.raises(error) as raised:
        ranvik.update(client.db, serve(web), keys=keys(signed_publication, other_key), retries=0)
    assert "manifest.txt" in raised.value.message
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

"""Fixtures of the Python package's tests: the programs of a build folder,
releases built with `ranvik build` and published by real Dropshelf drops,
unsigned and signed, and Debian's nginx serving a web folder on 127.0.0.1.

RANVIK_BUILD_DIR names the build folder (build/ of the repository without
it); the package under test is the one that `import ranvik` finds, with the
library that RANVIK_CLIENT_LIBRARY names.
"""

from __future__ import annotations

import csv
import grp
import json
import os
import pwd
import random
import shutil
import socket
import subprocess
import time
from collections.abc import Iterator
from dataclasses import dataclass
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("RANVIK_BUILD_DIR", REPOSITORY / "build"))
NGINX = "/usr/sbin/nginx"
GENERATOR_PATIENCE = 120  # seconds that one Difforge run may take


@dataclass(frozen=True)
class Programs:
    ranvik: Path = BUILD / "tools/ranvik/ranvik"
    dropshelf: Path = BUILD / "publisher/Dropshelf"
    difforge: Path = BUILD / "generator/Difforge"

    def run_ranvik(self, *arguments: str | os.PathLike[str], input: str | None = None) -> str:
        """ranvik's standard output; fails the test when it does not succeed."""
        done = subprocess.run([self.ranvik, *arguments], input=input, capture_output=True, text=True,
                              encoding="utf-8", env=dict(os.environ, LC_ALL="C.UTF-8"))
        assert done.returncode == 0, done.stderr
        return done.stdout

    def lookups(self, db: Path, addresses: list[str]) -> list[dict]:
        """`ranvik lookup --json` of each address: {"start", "end", "country", "area"}."""
        lines = self.run_ranvik("lookup", db, "--json", input="".join(a + "\n" for a in addresses)).splitlines()
        return [json.loads(line)["record"] for line in lines]


@pytest.fixture(scope="session")
def programs() -> Programs:
    found = Programs()
    for program in (found.ranvik, found.dropshelf, found.difforge):
        assert program.is_file(), f"{program} is missing: build {BUILD} first"
    return found


def generated_release_csv(path: Path, ranges: int, seed: int) -> Path:
    """A CSV of `ranges` adjoining ranges from 0.0.0.0 to 255.255.254.255 with
    texts in the forms the example releases have: Chinese, blanks, commas,
    empty areas."""
    rng = random.Random(seed)
    countries = ["中国", "美国", "日本", "澳大利亚", "局域网", "IANA保留地址"]
    areas = ["北京市联通", "广东省电信", "骨干网, 北美", "", "APNIC Debogon 项目", "浙江省杭州市 移动"]
    last = 0xFFFFFEFF
    starts = [0, *sorted(rng.sample(range(1, last), ranges - 1))]
    ends = [start - 1 for start in starts[1:]] + [last]
    with path.open("w", encoding="utf-8", newline="") as file:
        writer = csv.writer(file, lineterminator="\n")
        for start, end in zip(starts, ends):
            writer.writerow([dotted(start), dotted(end), rng.choice(countries), rng.choice(areas)])
    return path


def dotted(address: int) -> str:
    return ".".join(str(address >> shift & 0xFF) for shift in (24, 16, 8, 0))


@dataclass(frozen=True)
class Publication:
    """A program folder after the releases, oldest first, each dropped onto
    its Dropshelf and patched by its Difforge from the one before."""

    folder: Path
    versions: list[str]

    @property
    def web(self) -> Path:
        return self.folder / "web"

    def archive(self, k: int) -> Path:
        return self.folder / "dat" / f"{self.versions[k]}.dat"

    @property
    def newest(self) -> Path:
        return self.archive(len(self.versions) - 1)

    def patch(self, older: int, newer: int) -> Path:
        return self.web / self.versions[newer] / f"{self.versions[older]}-{self.versions[newer]}.dif"

    @property
    def public_key(self) -> str:
        """The line of release.pub that `ranvik key generate` printed."""
        return (self.folder / "release.pub").read_text().splitlines()[-1]


# The two example releases, and a larger one made here.
RELEASES = [
    ("2026-11-20", lambda folder: REPOSITORY / "examples/release-2026-11.csv"),
    ("2026-12-20", lambda folder: REPOSITORY / "examples/release-2026-12.csv"),
    ("2027-01-20", lambda folder: generated_release_csv(folder / "release-2027-01.csv", 3000, 2027)),
]


def wait_for(predicate, seconds: float) -> bool:
    deadline = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def publish(programs: Programs, folder: Path, drops: Path, signed: bool) -> Publication:
    """Every release dropped onto the Dropshelf in `folder`, which signs them
    when `signed` (with a key made before the first drop)."""
    for program in (programs.dropshelf, programs.difforge):
        shutil.copy2(program, folder / program.name)
    if signed:
        programs.run_ranvik("key", "generate", folder)
    published = Publication(folder, [date.replace("-", "") for date, _ in RELEASES])
    # Without a display, Dropshelf's message is a line on standard output.
    environment = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for k, (date, csv_of) in enumerate(RELEASES):
        drop = drops / f"{date}.dat"
        programs.run_ranvik("build", csv_of(drops), drop, "--date", date)
        shown = subprocess.run([folder / "Dropshelf", drop], capture_output=True, env=environment)
        assert shown.returncode == 1, shown.stderr
        if k > 0:
            assert wait_for(published.patch(k - 1, k).is_file, GENERATOR_PATIENCE), published.patch(k - 1, k)
    return published


@pytest.fixture(scope="session")
def publication(programs: Programs, tmp_path_factory: pytest.TempPathFactory) -> Publication:
    return publish(programs, tmp_path_factory.mktemp("program"), tmp_path_factory.mktemp("drops"), signed=False)


@pytest.fixture(scope="session")
def signed_publication(programs: Programs, tmp_path_factory: pytest.TempPathFactory) -> Publication:
    """As `publication`, signed: its public key is `public_key` of its folder."""
    return publish(programs, tmp_path_factory.mktemp("signed"), tmp_path_factory.mktemp("drops"), signed=True)


class NginxServer:
    """Debian's nginx serving `root` on 127.0.0.1 at a free port, its files
    in `work`; started by the constructor, stopped by stop()."""

    def __init__(self, root: Path, work: Path) -> None:
        work.mkdir(parents=True, exist_ok=True)
        self.work = work
        # The port was free when chosen; another program may take it before
        # nginx binds it, so a start that fails is tried again at another port.
        for _ in range(5):
            self.port = free_loopback_port()
            (work / "nginx.conf").write_text(nginx_configuration(root, work, self.port))
            self.process = subprocess.Popen([NGINX, "-p", work, "-c", work / "nginx.conf", "-e", work / "error.log"])
            if wait_for(lambda: self.process.poll() is not None or accepts(self.port), 10) and self.process.poll() is None:
                return
            self.stop()
        raise RuntimeError("nginx did not start: " + (work / "error.log").read_text())

    @property
    def base_url(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    def stop(self) -> None:
        self.process.terminate()
        self.process.wait()


def free_loopback_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts(port: int) -> bool:
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def nginx_configuration(root: Path, work: Path, port: int) -> str:
    # Started by root, nginx would hand its workers to another user, who
    # might not read the test's folders.
    user = ""
    if os.geteuid() == 0:
        user = f"user {pwd.getpwuid(os.geteuid()).pw_name} {grp.getgrgid(os.getegid()).gr_name};\n"
    temporary = "".join(f'  {kind}_temp_path "{work / kind}";\n' for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    return f"""{user}daemon off;
worker_processes 1;
pid "{work / 'nginx.pid'}";
error_log "{work / 'error.log'}";
events {{ worker_connections 64; }}
http {{
  access_log "{work / 'access.log'}";
{temporary}  types {{ text/plain txt; }}
  default_type application/octet-stream;
  server {{
    listen 127.0.0.1:{port};
    root "{root}";
  }}
}}
"""


@pytest.fixture
def serve(tmp_path_factory: pytest.TempPathFactory) -> Iterator:
    """serve(root) starts nginx for `root` and gives its base URL; each one is
    stopped at the end of the test."""
    servers: list[NginxServer] = []

    def start(root: Path) -> str:
        servers.append(NginxServer(root, tmp_path_factory.mktemp("nginx")))
        return servers[-1].base_url

    yield start
    for server in servers:
        server.stop()

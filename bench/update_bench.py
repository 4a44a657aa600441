#!/usr/bin/env python3
"""update_bench.py BUILD-FOLDER

What `ranvik update` downloads and how long it takes, on four real releases
of the geoip-country npm package (the month-apart pair that compare.py uses
and the two weeks after): the releases are dropped one after the other onto
Dropshelf in a program folder of their own, its web/ folder is served by
nginx on 127.0.0.1, and clients one, two and three releases behind update to
the newest. Each is set against the patches of its route and against a
client without a database, which downloads the full release. Then the same
on the same releases laid out as another tool lays them out (texts shared as
tails of longer texts, re-laid by the relayout program), where the patches
should do as well. Prints one table for each; times are the best of several
runs.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import compare

# The month-apart pair of compare.py, then a release a week for two weeks.
VERSIONS = ("5.0.202608050059", "5.0.202609050122", "5.0.202609120131", "5.0.202609190133")
RUNS = 5
NGINX_CONFIGURATION = """daemon off;
master_process off;
pid "{work}/nginx.pid";
error_log "{work}/error.log";
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path "{work}/client_body";
  proxy_temp_path "{work}/proxy";
  fastcgi_temp_path "{work}/fastcgi";
  uwsgi_temp_path "{work}/uwsgi";
  scgi_temp_path "{work}/scgi";
  types {{ text/plain txt; }}
  default_type application/octet-stream;
  server {{
    listen 127.0.0.1:{port};
    root "{root}";
  }}
}}
"""


def publish(build, databases, work):
    """A program folder in `work` after Dropshelf drops of every release, its patches made."""
    program = os.path.join(work, "program")
    os.makedirs(program)
    for name, path in (("Dropshelf", "publisher/Dropshelf"), ("Difforge", "generator/Difforge")):
        shutil.copy2(os.path.join(build, path), os.path.join(program, name))
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    previous = None
    for database in databases:
        subprocess.run([os.path.join(program, "Dropshelf"), database], env=environment, stdout=subprocess.DEVNULL)
        version = os.path.basename(database).split(".")[0]
        if previous:
            patch = os.path.join(program, "web", version, "%s-%s.dif" % (previous, version))
            deadline = time.time() + 300
            while not os.path.exists(patch):
                if time.time() > deadline:
                    sys.exit("update_bench: no patch %s" % patch)
                time.sleep(0.1)
        previous = version
    return os.path.join(program, "web")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_nginx(root, work):
    folder = os.path.join(work, "nginx")
    os.makedirs(folder)
    port = free_port()
    configuration = os.path.join(folder, "nginx.conf")
    with open(configuration, "w") as out:
        out.write(NGINX_CONFIGURATION.format(work=folder, port=port, root=root))
    server = subprocess.Popen(["/usr/sbin/nginx", "-p", folder, "-c", configuration, "-e",
                               os.path.join(folder, "error.log")])
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return server, "http://127.0.0.1:%d" % port
        except OSError:
            time.sleep(0.05)
    server.kill()
    sys.exit("update_bench: nginx did not start")


def timed_update(ranvik, start, base_url, work):
    """Best wall time of `ranvik update` from the database `start` (None: none), and its JSON report."""
    client = os.path.join(work, "client.dat")
    best, report = None, None
    for _ in range(RUNS):
        if os.path.exists(client):
            os.remove(client)
        if start:
            shutil.copyfile(start, client)
        began = time.perf_counter()
        result = subprocess.run([ranvik, "update", client, base_url, "--json"], stdout=subprocess.PIPE, check=True)
        wall = time.perf_counter() - began
        best = wall if best is None else min(best, wall)
        report = json.loads(result.stdout)
    return best, report


def patch_route_size(web, versions, behind):
    """The bytes of the patches that take a client `behind` releases back to the newest: the direct patch or the
    chain of patches from release to release, whichever is smaller of those published."""
    newest, held = versions[-1], versions[-1 - behind]
    sizes = []
    direct = os.path.join(web, newest, "%s-%s.dif" % (held, newest))
    if os.path.exists(direct):
        sizes.append(os.path.getsize(direct))
    links = [os.path.join(web, versions[k + 1], "%s-%s.dif" % (versions[k], versions[k + 1]))
             for k in range(len(versions) - 1 - behind, len(versions) - 1)]
    if all(os.path.exists(link) for link in links):
        sizes.append(sum(os.path.getsize(link) for link in links))
    return min(sizes) if sizes else 0


def print_updates(build, tools, databases, work, title):
    """Publishes the databases, serves them, and prints what clients one to three releases behind download."""
    os.makedirs(work)
    web = publish(build, databases, work)
    versions = [os.path.basename(database).split(".")[0] for database in databases]
    server, base_url = start_nginx(web, work)
    try:
        full_time, full = timed_update(tools.ranvik, None, base_url, work)
        print("%s: ranvik update to release %d, database %d bytes, best of %d runs" % (
            title, full["new_version"], os.path.getsize(databases[-1]), RUNS))
        print("%-26s %-6s %5s %12s %10s %9s %9s %10s %8s" % (
            "client", "route", "files", "downloaded", "patches", "of patch", "of full", "time ms", "of full"))
        print("%-26s %-6s %5d %12d %10s %9s %8.1f%% %10.1f %7.1f%%" % (
            "no database (full release)", full["route"], full["steps"], full["bytes_downloaded"], "-", "-", 100.0,
            full_time * 1000, 100.0))
        for behind in (1, 2, 3):
            wall, report = timed_update(tools.ranvik, databases[-1 - behind], base_url, work)
            patches = patch_route_size(web, versions, behind)
            print("%-26s %-6s %5d %12d %10d %8.1f%% %8.1f%% %10.1f %7.1f%%" % (
                "%d release%s behind (%s)" % (behind, "" if behind == 1 else "s", report["old_version"]),
                report["route"], report["steps"], report["bytes_downloaded"], patches,
                100.0 * report["bytes_downloaded"] / patches if patches else 0.0,
                100.0 * report["bytes_downloaded"] / full["bytes_downloaded"], wall * 1000, 100.0 * wall / full_time))
    finally:
        server.kill()
        server.wait()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: update_bench.py BUILD-FOLDER")
    tools = compare.Tools(sys.argv[1])
    relayout = os.path.join(sys.argv[1], "bench/relayout")
    with tempfile.TemporaryDirectory(prefix="ranvik-update-bench-") as work:
        databases, foreign = [], []
        os.makedirs(os.path.join(work, "foreign"))
        for version in VERSIONS:
            csv = os.path.join(work, "%s.csv" % version)
            data = compare.npm_file("geoip-country", version, "data/geoip-country.dat", compare.cache_folder())
            compare.run([sys.executable, os.path.join(compare.BENCH, "geoip_to_csv.py"), data, csv])
            date = compare.release_date(version)
            name = "%s.dat" % date.replace("-", "")
            databases.append(tools.build(csv, os.path.join(work, name), date))
            foreign.append(os.path.join(work, "foreign", name))
            compare.run([relayout, "shared_tails", databases[-1], foreign[-1]])
        print_updates(sys.argv[1], tools, databases, os.path.join(work, "ours"), "our layout")
        print()
        print_updates(sys.argv[1], tools, foreign, os.path.join(work, "tails"), "texts shared as tails")


if __name__ == "__main__":
    main()

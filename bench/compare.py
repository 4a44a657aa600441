#!/usr/bin/env python3
"""compare.py BUILD-FOLDER

Measures Difforge against the generic tools that a publisher could use
instead, on two pairs of releases: two real releases of the geoip-country
npm package one month apart, and a generated pair of 700,000 records. For
each tool: output size, wall time and peak memory, and
the ratios to Difforge; then the compression floor and the micro-benchmarks,
and how each target fared. Prints one table and the targets below it.

Wall times are the best of several runs, micro-benchmarks the median of
several repetitions, so that other work on the machine disturbs them less.

Downloads are cached in $XDG_CACHE_HOME/ranvik-bench (~/.cache/ranvik-bench).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
REAL_VERSIONS = ("5.0.202608050059", "5.0.202609050122")
QUICK_RUNS = 7  # Difforge and the floor, which take a fraction of a second
SLOW_RUNS = 3  # the generic tools


def cache_folder():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    folder = os.path.join(base, "ranvik-bench")
    os.makedirs(folder, exist_ok=True)
    return folder


def run(argv, cwd=None, stdout=None):
    subprocess.run(argv, cwd=cwd, stdout=stdout or subprocess.DEVNULL, check=True)


def measured(argv, runs, cwd=None, stdout_path=None):
    """Runs argv `runs` times: (best wall s, peak MiB, standard output of each run).

    The wall time is taken here, finer than /usr/bin/time's hundredths; the
    peak memory is the one that /usr/bin/time -v reports."""
    walls, peaks, outputs = [], [], []
    with tempfile.NamedTemporaryFile(mode="r", suffix=".time") as report:
        for _ in range(runs):
            with open(stdout_path or os.devnull, "wb") as out:
                start = time.perf_counter()
                subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + argv, cwd=cwd, stdout=out,
                               stderr=subprocess.DEVNULL, check=True)
                walls.append(time.perf_counter() - start)
            if stdout_path:
                with open(stdout_path, "rb") as out:
                    outputs.append(out.read())
            report.seek(0)
            peaks.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report.read()).group(1)) / 1024)
    return min(walls), max(peaks), outputs


def geoip_data_file(version):
    """The IPv4 data file of one geoip-country release, from the cache or the npm registry."""
    cache = cache_folder()
    data = os.path.join(cache, "geoip-country-%s.dat" % version)
    if os.path.exists(data):
        return data
    package = os.path.join(cache, "geoip-country-%s.tgz" % version)
    if not os.path.exists(package):
        run(["npm", "pack", "--silent", "--pack-destination", cache, "geoip-country@" + version])
    with tarfile.open(package) as archive:
        member = archive.extractfile("package/data/geoip-country.dat")
        with open(data + ".part", "wb") as out:
            shutil.copyfileobj(member, out)
    os.replace(data + ".part", data)
    return data


def release_date(version):
    stamp = version.split(".")[2]  # 202608050059: year, month, day, hour, minute
    return "%s-%s-%s" % (stamp[0:4], stamp[4:6], stamp[6:8])


class Tools:
    def __init__(self, build):
        self.ranvik = os.path.join(build, "tools/ranvik/ranvik")
        self.difforge = os.path.join(build, "generator/Difforge")
        self.floor = os.path.join(build, "bench/micro/lzma_floor")
        self.micro = os.path.join(build, "bench/micro/ranvik_micro_bench")

    def build(self, csv, out, date):
        run([self.ranvik, "build", csv, out, "--date", date])
        return out


def real_pair(tools, work):
    paths = []
    for version in REAL_VERSIONS:
        csv = os.path.join(work, "geoip-%s.csv" % version)
        run([sys.executable, os.path.join(BENCH, "geoip_to_csv.py"), geoip_data_file(version), csv])
        paths.append(tools.build(csv, os.path.join(work, "geoip-%s.dat" % version), release_date(version)))
    return paths


def generated_pair(tools, work):
    older_csv, newer_csv = os.path.join(work, "gen-older.csv"), os.path.join(work, "gen-newer.csv")
    run([sys.executable, os.path.join(BENCH, "generated_pair.py"), older_csv, newer_csv])
    return (tools.build(older_csv, os.path.join(work, "gen-older.dat"), "2024-01-01"),
            tools.build(newer_csv, os.path.join(work, "gen-newer.dat"), "2024-02-01"))


def version_of(tools, database):
    info = subprocess.run([tools.ranvik, "info", database], stdout=subprocess.PIPE, check=True, text=True).stdout
    return int(re.search(r"version:\s+(\d+)", info).group(1))


def measure_pair(tools, name, older, newer, work):
    """The rows of one pair: Difforge, the floor, the generic tools; and the floor's own call time."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    patch = os.path.join(folder, "%d-%d.dif" % (version_of(tools, older), version_of(tools, newer)))
    rows = []
    wall, peak, _ = measured([tools.difforge, older, newer], QUICK_RUNS, cwd=folder)
    run([tools.ranvik, "patch", "verify", older, newer, patch])
    rows.append(("Difforge", os.path.getsize(patch), wall, peak))

    payload = os.path.join(folder, "payload.bin")
    run([tools.ranvik, "patch", "payload", patch, payload])
    wall, peak, outputs = measured([tools.floor, payload], QUICK_RUNS, stdout_path=os.path.join(folder, "floor.txt"))
    payload_bytes, stream_bytes, _ = outputs[0].split()
    call_seconds = min(float(output.split()[2]) for output in outputs)
    rows.append(("LzmaEncode floor", 41 + int(stream_bytes), wall, peak))

    out = lambda suffix: os.path.join(folder, "out." + suffix)
    generic = [
        ("xdelta3 -9", ["xdelta3", "-9", "-e", "-f", "-s", older, newer, out("xd3")], out("xd3"), None),
        ("bsdiff", ["bsdiff", older, newer, out("bsdiff")], out("bsdiff"), None),
        ("zstd -19 --long=27 --patch-from", ["zstd", "-q", "-f", "-19", "--long=27", "--patch-from=" + older, newer,
                                             "-o", out("zst")], out("zst"), None),
        ("xz -9 (whole new file)", ["xz", "-9", "-c", newer], out("xz"), out("xz")),
    ]
    for label, argv, output, stdout_path in generic:
        wall, peak, _ = measured(argv, SLOW_RUNS, stdout_path=stdout_path)
        rows.append((label, os.path.getsize(output), wall, peak))
    sizes = (os.path.getsize(older), os.path.getsize(newer))
    return {"name": name, "rows": rows, "payload": int(payload_bytes), "call": call_seconds, "sizes": sizes}


def micro_benchmarks(tools, older, newer):
    """Google Benchmark medians by name: nanoseconds per iteration (real time)."""
    argv = [tools.micro, "--benchmark_format=json", "--benchmark_repetitions=5",
            "--benchmark_report_aggregates_only=true", older, newer]
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True).stdout
    units = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    return {b["run_name"]: b["real_time"] * units[b["time_unit"]] for b in json.loads(result)["benchmarks"]
            if b.get("aggregate_name") == "median"}


def print_table(pairs):
    header = ("pair", "tool", "output bytes", "size / Difforge", "wall s", "time / Difforge", "peak MiB")
    lines = [header]
    for pair in pairs:
        _, base_size, base_wall, _ = pair["rows"][0]
        for label, size, wall, peak in pair["rows"]:
            lines.append((pair["name"], label, "{:,}".format(size), "%.2f" % (size / base_size), "%.3f" % wall,
                          "%.2f" % (wall / base_wall), "%.1f" % peak))
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    for n, line in enumerate(lines):
        print("  ".join(cell.ljust(w) if i < 2 else cell.rjust(w) for i, (cell, w) in enumerate(zip(line, widths))))
        if n == 0:
            print("  ".join("-" * w for w in widths))


def target(text, measured_text, met):
    print("  %-6s %s: %s" % ("met" if met else "MISSED", text, measured_text))


def print_targets(real, micro):
    rows = {label: (size, wall, peak) for label, size, wall, peak in real["rows"]}
    size, wall, peak = rows["Difforge"]
    _, floor_wall, floor_peak = rows["LzmaEncode floor"]
    others = [row for label, row in rows.items() if label not in ("Difforge", "LzmaEncode floor")]
    fastest = min(other[1] for other in others)
    smallest = min(other[0] for other in others)
    databases_mib = sum(real["sizes"]) / 2 ** 20
    memory_limit = (floor_peak + databases_mib) * 1.1
    print()
    print("Targets, on the real pair (payload %s bytes; the floor's LzmaEncode call alone %.3f s):"
          % ("{:,}".format(real["payload"]), real["call"]))
    target("Difforge wall time at most 1.1 x the floor's", "%.3f s / %.3f s = %.2f" % (wall, floor_wall, wall / floor_wall),
           wall <= 1.1 * floor_wall)
    target("peak memory at most (floor + both databases) + 10 %",
           "%.1f MiB, limit (%.1f + %.1f) x 1.1 = %.1f MiB" % (peak, floor_peak, databases_mib, memory_limit),
           peak <= memory_limit)
    target("at least 2.5 x faster than the fastest other tool", "%.3f s / %.3f s = %.1f x" % (fastest, wall, fastest / wall),
           fastest >= 2.5 * wall)
    target("patch at most a tenth of the smallest other output", "{:,} / {:,} = {:.3f}".format(size, smallest, size / smallest),
           size * 10 <= smallest)
    walk, loop = micro["BM_DiffRecords"], micro["BM_ReadBothLists"]
    target("walk and pools at most 3 x the plain read loop (700,000 records)",
           "%.1f ms / %.1f ms = %.2f" % (walk / 1e6, loop / 1e6, walk / loop), walk <= 3 * loop)
    locate, bound = micro["BM_Locate"], micro["BM_UpperBound"]
    target("Locate at most 1.5 x std::upper_bound on random addresses",
           "%.1f ns / %.1f ns = %.2f" % (locate, bound, locate / bound), locate <= 1.5 * bound)
    print()
    print("Micro-benchmarks on the generated pair (per iteration): " + ", ".join(
        "%s %s" % (name[3:], ("%.1f ns" % ns) if ns < 1e5 else ("%.1f ms" % (ns / 1e6))) for name, ns in micro.items()))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tools = Tools(os.path.abspath(sys.argv[1]))
    work = tempfile.mkdtemp(prefix="ranvik-bench-")
    try:
        real = measure_pair(tools, "geoip-country, one month", *real_pair(tools, work), work)
        older, newer = generated_pair(tools, work)
        generated = measure_pair(tools, "generated, 700,000", older, newer, work)
        micro = micro_benchmarks(tools, older, newer)
    finally:
        shutil.rmtree(work)
    print_table([real, generated])
    print_targets(real, micro)


if __name__ == "__main__":
    main()

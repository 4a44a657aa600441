#!/usr/bin/env python3
"""The documents against the programs, so that they cannot drift apart.

Every option in the usage line of every ranvik command (as `ranvik --help`
lists them) must be described in that command's entry of ranvik(1) and be
offered by the bash completion after that command; every file that a
Dropshelf release writes into its program folder must be named in
Dropshelf(1). Prints each omission and exits 1 when there is one.

usage: check_docs.py RANVIK DROPSHELF DIFFORGE SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z-]*")
GROUPS = ("patch", "web", "key")


def usage_lines(ranvik):
    """(command, usage line) for each command of `ranvik --help`."""
    text = subprocess.run([ranvik, "--help"], capture_output=True, text=True, check=True).stdout
    for line in text.splitlines():
        match = re.match(r"  ([a-z]+)( [a-z]+)?( |$)", line)
        if not match:
            continue
        words = line.split()
        command = " ".join(words[:2]) if words[0] in GROUPS else words[0]
        yield command, line


def man_entry(man, command):
    """The text of the .TP entry that begins with `.B command`."""
    lines = man.splitlines()
    for k, line in enumerate(lines):
        if k > 0 and lines[k - 1] == ".TP" and (line.startswith(".B " + command + " ") or line == ".B " + command):
            end = k + 1
            while end < len(lines) and not lines[end].startswith((".TP", ".SS", ".SH")):
                end += 1
            return "\n".join(lines[k:end])
    return None


def completions(completion_file, command, current):
    words = ["ranvik"] + command.split() + [current]
    script = (f'source "{completion_file}"; COMP_WORDS=({" ".join(words)}); '
              f"COMP_CWORD={len(words) - 1}; _ranvik; printf '%s\\n' \"${{COMPREPLY[@]}}\"")
    return subprocess.run(["bash", "-c", script], capture_output=True, text=True, check=True).stdout.split()


def check_ranvik(ranvik, source):
    man = open(os.path.join(source, "docs/man/ranvik.1.in"), encoding="utf-8").read()
    completion = os.path.join(source, "tools/ranvik/completion.bash")
    problems = []
    for command, line in usage_lines(ranvik):
        entry = man_entry(man, command)
        if entry is None:
            problems.append(f"ranvik.1 has no entry for {command}")
        offered = completions(completion, command, "-")
        for option in sorted(set(OPTION.findall(line))):
            if entry is not None and option.replace("-", "\\-") not in entry:
                problems.append(f"ranvik.1 does not describe {option} of {command}")
            if option not in offered:
                problems.append(f"the completion does not offer {option} after ranvik {command}")
    return problems


def release_files(ranvik, dropshelf, difforge, source):
    """Every file below a program folder after two releases, with the
    versions in its path as VERSION."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "program")
        os.mkdir(folder)
        for program in (dropshelf, difforge):
            shutil.copy(program, folder)
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for month, date in (("2026-11", "2026-11-20"), ("2026-12", "2026-12-20")):
            database = os.path.join(work, date + ".dat")
            subprocess.run([ranvik, "build", os.path.join(source, f"examples/release-{month}.csv"), database,
                            "--date", date], check=True, capture_output=True)
            subprocess.run([os.path.join(folder, os.path.basename(dropshelf)), database], env=environment,
                           capture_output=True, check=False)
        patch = os.path.join(folder, "web/20261220/20261120-20261220.dif")
        deadline = time.monotonic() + 60
        while not os.path.exists(patch) and time.monotonic() < deadline:
            time.sleep(0.05)
        found = set()
        for root, folders, files in os.walk(folder):
            for name in folders + files:
                path = os.path.relpath(os.path.join(root, name), folder)
                found.add(re.sub(r"slot-\d+", "slot-N", re.sub(r"\d{8}", "VERSION", path)))
        found -= {os.path.basename(dropshelf), os.path.basename(difforge)}
        return found


def check_dropshelf(ranvik, dropshelf, difforge, source):
    man = open(os.path.join(source, "docs/man/Dropshelf.1.in"), encoding="utf-8").read()
    named = re.sub(r"\\f[BIRP]", "", man).replace("\\-", "-")
    problems = []
    for path in sorted(release_files(ranvik, dropshelf, difforge, source)):
        pattern = re.escape(path).replace("VERSION", r"[A-Z]+")
        if not re.search(pattern, named):
            problems.append(f"Dropshelf.1 does not name {path}, which a release writes")
    return problems


def main():
    ranvik, dropshelf, difforge, source = sys.argv[1:5]
    problems = check_ranvik(ranvik, source) + check_dropshelf(ranvik, dropshelf, difforge, source)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("the manual pages and the completion hold every option and file")
    return 0


if __name__ == "__main__":
    sys.exit(main())

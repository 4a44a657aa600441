#!/usr/bin/env python3
"""An example client of the ranvik Python package: it brings a local database
up to date from a publisher and looks addresses up in it.

    update_and_lookup.py DB BASE_URL [ADDRESS...]

BASE_URL is where the publisher serves its web/ folder, so that
BASE_URL/versions.txt is the published version list. DB is created from the
full release when it does not exist. Each ADDRESS (dotted IPv4) is printed
with its range and its country and area texts. Exit status 0 when every step
succeeded, 1 otherwise, 2 on a usage error.
"""

import sys

import ranvik

ROUTE_NAMES = {
    ranvik.Route.NONE: "no download",
    ranvik.Route.DIRECT: "direct patch",
    ranvik.Route.CHAIN: "chain of patches",
    ranvik.Route.FULL: "full release",
}


def update(db_path: str, base_url: str) -> bool:
    """Takes the database to the newest release and says how."""
    try:
        report = ranvik.update(db_path, base_url)
    except ranvik.RanvikError as error:
        print(f"update_and_lookup: update failed ({error.name}): {error}", file=sys.stderr)
        return False
    if report.changed:
        print(f"{db_path}: updated from {report.old_version} to {report.new_version} by the "
              f"{ROUTE_NAMES[report.route]}, {report.bytes_downloaded} bytes downloaded")
    else:
        print(f"{db_path}: release {report.new_version} is the newest")
    return True


def look_up(db_path: str, addresses: list[str]) -> bool:
    """Prints the record of each address text, or why there is none."""
    try:
        db = ranvik.Database(db_path)
    except ranvik.RanvikError as error:
        print(f"update_and_lookup: {error} ({error.name})", file=sys.stderr)
        return False
    ok = True
    with db:
        for address in addresses:
            try:
                record = db.lookup(address)
            except ranvik.InvalidArgumentError as error:
                print(f"update_and_lookup: {address}: {error}", file=sys.stderr)
                ok = False
                continue
            print(f"{address}\t{record.start}-{record.end}\t{record.country}\t{record.area}")
    return ok


def main(arguments: list[str]) -> int:
    if len(arguments) < 2:
        print("usage: update_and_lookup.py DB BASE_URL [ADDRESS...]", file=sys.stderr)
        return 2
    db_path, base_url, *addresses = arguments
    return 0 if update(db_path, base_url) and look_up(db_path, addresses) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

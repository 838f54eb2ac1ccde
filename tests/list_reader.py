#!/usr/bin/env python3
"""Polls a served patch folder as players' launchers read it, until STOP_FILE exists.

    list_reader.py PATCH_DIR STOP_FILE

Each poll reads files.lst.bz2 in one go, unpacks it and checks that every package it names is
there. Prints the counts at the end: polls, the revisions seen, lists that did not unpack whole
or had no revision (must be none), packages missing (must be none), and packages of another size
than listed (a killed publish can leave the next release's packages under the old list).
"""

import bz2
import os
import sys


def poll(patch, seen, counts):
    try:
        with open(os.path.join(patch, "files.lst.bz2"), "rb") as f:
            data = f.read()
    except FileNotFoundError:
        counts["no list"] += 1
        return
    try:
        text = bz2.decompress(data).decode("cp1252")
    except (OSError, ValueError, EOFError):
        counts["broken lists"] += 1
        return
    section, revision = "", None
    for line in text.split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            section = line
        elif section == "[settings]" and line.startswith("Rev|"):
            revision = line[4:]
        elif section.startswith("[files_") and line.count("|") == 2:
            name, _, size = line.split("|")
            package = os.path.join(patch, name.replace("\\", "/") + ".bz2")
            try:
                if os.path.getsize(package) != int(size):
                    counts["packages of another size"] += 1
            except FileNotFoundError:
                counts["packages missing"] += 1
    if revision is None:
        counts["broken lists"] += 1
    else:
        seen.add(int(revision))


def main():
    patch, stop = sys.argv[1], sys.argv[2]
    seen = set()
    counts = dict.fromkeys(
        ["polls", "no list", "broken lists", "packages missing", "packages of another size"], 0)
    while not os.path.exists(stop):
        counts["polls"] += 1
        poll(patch, seen, counts)
    span = f"{min(seen)} to {max(seen)}" if seen else "none"
    print(" ".join(f"{key.replace(' ', '_')}={value}" for key, value in counts.items()),
          f"revisions={span}")


if __name__ == "__main__":
    main()

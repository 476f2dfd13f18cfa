#!/usr/bin/env python3
"""Fails when an #include "folder/..." climbs the layers or circles between folders.

Each folder may include only the folders listed for it. The table is the
layering the code must keep; the table itself must have no circle.
"""
import pathlib
import re
import sys

CORE = {"seam", "ui", "flash", "discovery", "image", "app"}

# Folder -> the folders below it that it may include (its own is always allowed).
BELOW = {
    "seam": set(),
    "ui": {"seam"},
    "flash": {"seam"},
    "discovery": {"seam", "flash"},
    "image": {"seam", "flash", "discovery"},
    "app": {"seam", "ui", "flash", "discovery", "image"},
    "host": CORE,
    "term": CORE | {"host"},
    "sim": CORE | {"host", "term"},
    "linux": CORE | {"host", "term"},
    "dos": CORE,
    "tests": CORE | {"host", "term", "sim", "linux", "dos"},
    "bench": CORE | {"host", "sim", "tests"},
}

# Includes that climb, tolerated while they are untangled: none are left.
KNOWN_CLIMBS = set()

# The chip drivers see what a chip sees and nothing more: the bus and the
# family table (and their own header). Standard headers are not counted.
DRIVERS = {"flash/drivers.h", "flash/drivers.cpp"}
DRIVERS_MAY_INCLUDE = {"flash/bus.h", "flash/chips.h", "flash/drivers.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/([^"]+)"', re.MULTILINE)
SOURCES = {".h", ".hpp", ".cpp", ".S", ".inc"}


def circle(table):
    """A folder path that comes back to its start, or None."""
    done, path = set(), []

    def visit(folder):
        if folder in path:
            return path[path.index(folder):] + [folder]
        if folder in done:
            return None
        path.append(folder)
        for below in sorted(table.get(folder, ())):
            found = visit(below)
            if found:
                return found
        path.pop()
        done.add(folder)
        return None

    for folder in sorted(table):
        found = visit(folder)
        if found:
            return found
    return None


def check_drivers(root, drivers=DRIVERS, allowed=DRIVERS_MAY_INCLUDE):
    errors = []
    for name in sorted(drivers):
        path = root / name
        if not path.is_file():
            continue
        for match in INCLUDE.finditer(path.read_text(errors="replace")):
            header = match.group(1) + "/" + match.group(2)
            if header not in allowed:
                errors.append(f'{name}: includes "{header}", but a driver may include only '
                              + ", ".join(sorted(allowed)))
    return errors


def check(root, below=BELOW, known=KNOWN_CLIMBS):
    errors = check_drivers(root)
    found = circle(below)
    if found:
        errors.append("the layer table has a circle: " + " -> ".join(found))
    used = set()
    for folder in sorted(below):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            name = path.relative_to(root).as_posix()
            for match in INCLUDE.finditer(path.read_text(errors="replace")):
                target = match.group(1)
                if target == folder or target not in below:
                    continue
                header = target + "/" + match.group(2)
                if target in below[folder]:
                    continue
                if (name, header) in known:
                    used.add((name, header))
                    continue
                errors.append(f'{name}: includes "{header}", but {folder}/ may include only '
                              + (", ".join(sorted(below[folder])) or "itself"))
    for name, header in sorted(known - used):
        errors.append(f'{name} no longer includes "{header}": remove it from KNOWN_CLIMBS')
    return errors


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    errors = check(root)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the layers of the source tree.

Every folder under src/ is a layer. From the highest to the lowest:

    entry > duty > dialogs > localisation > controls > toolkit > common

A folder may include its own headers and those of the folders below it,
never one above it, and no two folders may include each other. Every
library of the tree exposes all of src/ as an include directory, so the
compiler does not stop an upward include; this check does.

Reads every file under the given src/ folder (default: the checkout's) and
prints one line per offending include, with its file and line:

    src/toolkit/window_win.h:14: #include "localisation/property_model.h": ...

A folder of src/ the order does not name, or an include of such a folder,
fails as well: a new folder gets its place in LAYERS first. Exit code 0 when
the tree keeps the order, 1 when it does not, 2 for a bad command line.
"""

import os
import re
import sys
from dataclasses import dataclass

# Highest first.
LAYERS = ["entry", "duty", "dialogs", "localisation", "controls", "toolkit", "common"]
RANK = {name: i for i, name in enumerate(LAYERS)}  # a lower rank lies higher

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]*)[">]')


@dataclass(frozen=True)
class Include:
    path: str  # the including file, relative to the folder above src/
    line: int
    text: str  # the directive's own text, e.g. #include "toolkit/font.h"
    source: str  # the including file's folder
    target: str  # the included file's folder


@dataclass(frozen=True)
class Problem:
    path: str
    line: int
    text: str
    reason: str

    def __str__(self):
        where = f"{self.path}:{self.line}" if self.line else self.path
        return ": ".join(part for part in (where, self.text, self.reason) if part)


def _target_folder(src, file_dir, folder, bracket, name):
    """The folder under src/ an include of a file in `file_dir` (inside
    `folder`) names; None for a system or library header, "" for a file
    directly in src/. A quoted include with a folder names a folder of src/;
    a bracketed one only when its first folder is a layer."""
    name = name.strip()
    if name.startswith("./") or name.startswith("../"):
        # A relative include: resolved from the including file's folder.
        full = os.path.normpath(os.path.join(file_dir, name))
        rel = os.path.relpath(full, src)
        if rel.startswith(".."):
            return "<outside src>"
        parts = rel.split(os.sep)
        return parts[0] if len(parts) > 1 else ""
    if "/" not in name:
        # Quoted: the including file's own folder. Bracketed: a system header.
        return folder if bracket == '"' else None
    first = name.split("/", 1)[0]
    if bracket == "<" and first not in RANK:
        return None  # <sys/stat.h>, <gtest/gtest.h>, ...
    return first


def read_includes(src):
    """Every include between files of src/, with the folders on both sides,
    and the problems that need no order: files in folders the order does not
    know."""
    src = os.path.abspath(src)
    shown = os.path.basename(src)
    includes, problems = [], []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        rel_dir = os.path.relpath(root, src)
        if rel_dir == ".":
            continue  # src/CMakeLists.txt belongs to no layer
        folder = rel_dir.split(os.sep)[0]
        if folder not in RANK and rel_dir == folder:
            problems.append(Problem(f"{shown}/{folder}/", 0, "",
                                    f"folder {folder}/ has no place in the layer order ({' > '.join(LAYERS)})"))
        for name in sorted(files):
            full = os.path.join(root, name)
            path = os.path.join(shown, os.path.relpath(full, src)).replace(os.sep, "/")
            with open(full, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = _target_folder(src, root, folder, m.group(1), m.group(2))
                if target is None:
                    continue
                text = line.strip()
                includes.append(Include(path, number, text, folder, target))
    return includes, problems


def check(src):
    """The problems of the tree under src/: folders the order does not know,
    upward includes and includes of unknown folders in file and line order,
    then every include that closes a circle of two folders."""
    includes, problems = read_includes(src)
    order = " > ".join(LAYERS)
    edges = {}
    for inc in includes:
        if inc.source == inc.target or inc.source not in RANK:
            continue
        edges.setdefault((inc.source, inc.target), []).append(inc)
        if inc.target not in RANK:
            where = "a file directly in src/" if inc.target == "" else f"folder {inc.target}/"
            problems.append(Problem(inc.path, inc.line, inc.text,
                                    f"{where} has no place in the layer order ({order})"))
        elif RANK[inc.target] < RANK[inc.source]:
            problems.append(Problem(inc.path, inc.line, inc.text,
                                    f"{inc.source}/ includes {inc.target}/, which lies above it ({order})"))
    for (a, b), forth in sorted(edges.items()):
        back = edges.get((b, a))
        if back is None or b not in RANK or RANK[b] < RANK[a]:
            continue
        # a/ lies above b/: name each include of the downward direction,
        # which the order allows but which closes the circle.
        other = f"{back[0].path}:{back[0].line}: {back[0].text}"
        for inc in forth:
            problems.append(Problem(inc.path, inc.line, inc.text,
                                    f"{a}/ and {b}/ include each other ({b}/ the other way: {other})"))
    return problems


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print(f"usage: {argv[0]} [src folder]", file=sys.stderr)
        return 2
    src = argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
    if not os.path.isdir(src):
        print(f"{src}: no such folder", file=sys.stderr)
        return 2
    problems = check(src)
    for p in problems:
        print(p)
    if problems:
        print(f"the tree breaks the layer order {' > '.join(LAYERS)}", file=sys.stderr)
        return 1
    print(f"layers kept: {' > '.join(LAYERS)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks the include graph of the tracked C and C++ sources.

- No file includes itself through a chain of includes (the file graph has no cycles).
- The top-level folders (platform, pdflib, run, window, ...) and the folders of pdfengine/ form layers: their
  graph has no cycles.
- Outside pdfengine/api/, an engine file reaches another engine folder only through that folder's public
  header, pdfengine/<folder>/<folder>.h.

Includes are written from the repository root ("pdfengine/fonts/fonts.h"), from include/
("dynapdf/pdf_records.h") or, in tests, from the including file's folder. Prints the folder graphs; exits 1 on any violation.
"""
import os
import re
import subprocess
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SEARCH_PATHS = ["", "include"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def tracked_sources():
    """The C and C++ files of the tree: tracked, or new and not ignored."""
    command = ["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard"]
    names = subprocess.run(command + ["*.c", "*.cpp", "*.h", "*.inc"], check=True, capture_output=True,
                           text=True).stdout.split()
    return [n for n in names if not n.startswith("tests/corpus/") and os.path.isfile(os.path.join(ROOT, n))]


def resolve(name, sources, including):
    """The file an #include "name" in file including reads: beside it first, as the compiler looks."""
    for base in [os.path.dirname(including)] + SEARCH_PATHS:
        path = os.path.normpath(os.path.join(base, name))
        if path in sources:
            return path
    return None


def find_cycle(graph):
    """One cycle of graph (node -> set of nodes) as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def folder_of(path):
    """The layer a file belongs to: pdfengine/<folder>, pdfengine (its shared headers) or a top-level folder."""
    parts = path.split("/")
    if parts[0] == "pdfengine" and len(parts) > 2:
        return "pdfengine/" + parts[1]
    if parts[0] == "include" and len(parts) > 2:
        return "include/" + parts[1]
    return parts[0]


def main():
    sources = set(tracked_sources())
    files = {}
    for path in sorted(sources):
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        files[path] = [(name, resolve(name, sources, path)) for name in INCLUDE.findall(text)]

    errors = []
    file_graph = {path: {target for _, target in includes if target} for path, includes in files.items()}
    cycle = find_cycle(file_graph)
    if cycle:
        errors.append("include cycle: " + " -> ".join(cycle))

    folder_graph = {}
    for path, targets in file_graph.items():
        if path.startswith("tests/") or path.startswith("bench/"):
            continue  # tests and benchmarks may use every layer they test
        source = folder_of(path)
        for target in targets:
            dest = folder_of(target)
            if dest != source:
                folder_graph.setdefault(source, set()).add(dest)
            if (source.startswith("pdfengine/") and source != "pdfengine/api" and dest.startswith("pdfengine/")
                    and dest != source):
                public = dest + "/" + dest.split("/")[1] + ".h"
                if target != public:
                    errors.append(f"{path} includes {target}: another folder's headers only through {public}")
    cycle = find_cycle(folder_graph)
    if cycle:
        errors.append("folder cycle: " + " -> ".join(cycle))

    for source in sorted(folder_graph):
        print(f"{source} -> {', '.join(sorted(folder_graph[source]))}")
    for error in errors:
        print("error: " + error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

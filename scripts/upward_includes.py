#!/usr/bin/env python3
"""Lists the includes that go upward in the library layering.

A folder with a CMakeLists.txt that makes libraries is one level of the layering; folder A is below
folder B when a library of B links (directly or through others) a library of A. An include from a
file of A of a header in B is upward when B is not A and B's libraries reach A's (B sits above A,
or the two link each other). Test sources count too (marked "test"): a module's tests should use
only what is below the module and the shared fixtures of testing/.

  scripts/upward_includes.py [source root]      # default: the checkout this script is in

Prints one line per upward include, "file:line: includes header (from-folder -> to-folder)",
then a count; exits 1 when there is any.
"""

import os
import re
import sys
from collections import defaultdict

SKIP = {"third_party", ".git", "node_modules"}


def cmake_calls(text, name):
    """The argument lists of every call of the CMake command `name` (comments stripped)."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + name + r"\s*\(", text, re.IGNORECASE):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[m.end():i - 1].split()


def read_units(root):
    """Each folder with a CMakeLists.txt: its library targets and the targets they link."""
    libraries = {}  # target -> folder
    links = defaultdict(set)  # target -> linked targets
    folders = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP and not d.startswith("build")]
        if "CMakeLists.txt" not in files:
            continue
        rel = os.path.relpath(folder, root)
        folders.add(rel)
        text = open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8").read()
        for args in cmake_calls(text, "add_library"):
            if args and "IMPORTED" not in args and "ALIAS" not in args:
                libraries[args[0]] = rel
        for args in cmake_calls(text, "target_link_libraries"):
            if args:
                links[args[0]].update(a for a in args[1:] if not a.isupper())
    return libraries, links, folders


def folder_graph(libraries, links):
    """folder -> folders its libraries reach through their links."""
    direct = defaultdict(set)
    for target, folder in libraries.items():
        for other in links.get(target, ()):
            if other in libraries and libraries[other] != folder:
                direct[folder].add(libraries[other])
    reach = {}
    for start in set(libraries.values()):
        seen, todo = set(), [start]
        while todo:
            for nxt in direct[todo.pop()]:
                if nxt not in seen:
                    seen.add(nxt)
                    todo.append(nxt)
        reach[start] = seen
    return reach


def owner(path, folders):
    """The nearest folder above `path` with a CMakeLists.txt."""
    folder = os.path.dirname(path)
    while folder and folder not in folders:
        folder = os.path.dirname(folder)
    return folder or "."


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    libraries, links, folders = read_units(root)
    reach = folder_graph(libraries, links)
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP and not d.startswith("build"))
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".hpp", ".cc")):
                continue
            rel = os.path.relpath(os.path.join(folder, name), root)
            source_unit = owner(rel, folders)
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    if not os.path.exists(os.path.join(root, header)):
                        continue  # a header beside the file, or a generated one
                    target_unit = owner(header, folders)
                    if target_unit == source_unit or source_unit not in reach.get(target_unit, ()):
                        continue
                    kind = "test" if "/tests/" in "/" + rel else "code"
                    if kind == "test" and target_unit == "testing":
                        continue  # the fixtures shared by every module's tests
                    found.append(f"{rel}:{number}: includes {header} ({source_unit} -> {target_unit}) {kind}")
    for line in found:
        print(line)
    code = sum(1 for line in found if line.endswith(" code"))
    print(f"{len(found)} upward includes ({code} in product code, {len(found) - code} in tests)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

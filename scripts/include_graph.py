#!/usr/bin/env python3
"""Checks the include graph of the class library.

Fails when the library's headers include each other in a circle, or when a
file of the form reader includes, directly or through other headers, a
header of the controls, the dialogs, the forms or the application: the
reader knows no component class, and each class reaches the reader, never
the other way round. With --modules it also lists the circles between
modules (a module's header and source taken together), for information.
"""
import pathlib
import re
import sys

LIBRARY = pathlib.Path(__file__).resolve().parent.parent / "classlib"
READER_FILES = ["ClassRegistry", "FormLexer", "FormParser", "FormReader", "Published", "PropertyValue"]
CLASS_HEADERS = {"Application.h", "Controls.h", "Dialogs.h", "Forms.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"classlib/([^"]+)"', re.MULTILINE)


def includes_of(path):
    return sorted(set(INCLUDE.findall(path.read_text())))


def header_graph():
    return {path.name: includes_of(path) for path in LIBRARY.glob("*.h")}


def module_graph():
    modules = {}
    for path in list(LIBRARY.glob("*.h")) + list(LIBRARY.glob("*.cpp")):
        edges = modules.setdefault(path.stem, set())
        edges.update(pathlib.Path(name).stem for name in includes_of(path))
        edges.discard(path.stem)
    return {name: sorted(edges) for name, edges in modules.items()}


def cycles(graph):
    """Every elementary circle once, as found by a depth-first search from each node in turn."""
    found = []
    for start in sorted(graph):
        stack = [(start, [start])]
        while stack:
            node, path = stack.pop()
            for following in graph.get(node, []):
                if following == start:
                    found.append(path)
                elif following not in path and following > start:
                    stack.append((following, path + [following]))
    return found


def reached_from(graph, first):
    seen, todo = set(), list(first)
    while todo:
        header = todo.pop()
        if header not in seen:
            seen.add(header)
            todo.extend(graph.get(header, []))
    return seen


def main():
    headers = header_graph()
    failures = []
    for circle in cycles(headers):
        failures.append("headers include each other in a circle: " + " -> ".join(circle + circle[:1]))
    for name in READER_FILES:
        for path in (LIBRARY / (name + ".h"), LIBRARY / (name + ".cpp")):
            if path.exists():
                forbidden = reached_from(headers, includes_of(path)) & CLASS_HEADERS
                if forbidden:
                    failures.append(f"{path.name} reaches {', '.join(sorted(forbidden))}")
    if "--modules" in sys.argv:
        for circle in cycles(module_graph()):
            print("modules in a circle: " + " -> ".join(circle + circle[:1]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

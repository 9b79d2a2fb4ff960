#!/usr/bin/env python3
"""Checks the boundaries the code base keeps by design, from its sources:

- no circle of includes among the class library's files (a header and its
  source count as one unit, so a circle of calls shows too);
- a form reader that reaches no component class: none of its units reaches
  the controls, dialogs, forms or application, which join the reader's
  class registry from their own files instead;
- no Qt type in the program's files or in any class-library header they
  include, directly or through other headers;
- no class-library file but the application's own reaches up through the
  global Application object.

Run with the repository's root as its argument; prints every breach and
exits with 1 when there is one.
"""

import re
import sys
from pathlib import Path

LIBRARY = "classlib"
PROGRAM = "app"
READER_UNITS = ["ClassRegistry", "FormLexer", "FormParser", "FormReader", "PropertyValue", "Published"]
CLASS_UNITS = {"Application", "Controls", "Dialogs", "Forms"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
QT_NAME = re.compile(r"\bQ[A-Z][A-Za-z]+\b|\bqt_\w+|\bQt::")
REACH_UP = re.compile(r"\bApplication\s*->")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.DOTALL)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(\\.|[^"\\])*"', '""', text)


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8"))


def library_units(root):
    """Each unit (file name without extension) with the units it includes."""
    units = {}
    for path in sorted((root / LIBRARY).glob("*.[hc]*")):
        unit = units.setdefault(path.stem, set())
        for name in includes(path):
            if name.startswith(LIBRARY + "/"):
                included = Path(name).stem
                if included != path.stem:
                    unit.add(included)
    return units


def find_circles(units):
    circles = []
    state = {}

    def visit(unit, trail):
        state[unit] = "open"
        for next_unit in sorted(units.get(unit, ())):
            if state.get(next_unit) == "open":
                circles.append(trail[trail.index(next_unit):] + [next_unit])
            elif next_unit not in state:
                visit(next_unit, trail + [next_unit])
        state[unit] = "done"

    for unit in sorted(units):
        if unit not in state:
            visit(unit, [unit])
    return circles


def reader_breaches(units):
    breaches = []
    for reader_unit in READER_UNITS:
        reached, pending = set(), [reader_unit]
        while pending:
            unit = pending.pop()
            for next_unit in units.get(unit, ()):
                if next_unit not in reached:
                    reached.add(next_unit)
                    pending.append(next_unit)
        for class_unit in sorted(reached & CLASS_UNITS):
            breaches.append(f"the form reader's {reader_unit} reaches {class_unit}")
    return breaches


def headers_seen_by_program(root):
    """Every class-library header the program's files include, transitively."""
    seen = set()
    pending = [p for p in (root / PROGRAM).glob("*.[hc]*")]
    while pending:
        path = pending.pop()
        for name in includes(path):
            header = root / name
            if name.startswith(LIBRARY + "/") and header not in seen and header.exists():
                seen.add(header)
                pending.append(header)
    return sorted(seen)


def qt_breaches(root):
    files = sorted((root / PROGRAM).glob("*.[hc]*")) + headers_seen_by_program(root)
    breaches = []
    for path in files:
        for name in includes(path):
            if name.startswith("Q") or name.startswith("qt"):
                breaches.append(f"{path.relative_to(root)}: includes <{name}>")
        for match in sorted(set(QT_NAME.findall(strip_comments(path.read_text(encoding="utf-8"))))):
            breaches.append(f"{path.relative_to(root)}: names {match}")
    return breaches


def reach_up_breaches(root):
    breaches = []
    for path in sorted((root / LIBRARY).glob("*.[hc]*")):
        if path.stem == "Application":
            continue
        if REACH_UP.search(strip_comments(path.read_text(encoding="utf-8"))):
            breaches.append(f"{path.relative_to(root)}: reaches up through Application")
    return breaches


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
    problems = []
    units = library_units(root)
    problems += ["circle of includes: " + " -> ".join(c) for c in find_circles(units)]
    problems += reader_breaches(units)
    problems += qt_breaches(root)
    problems += reach_up_breaches(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
